# Reference resamplers written from the rules the system's resamplers follow (bicubic with
# a = -0.7 in 1/64-pixel phases and truncated table products; bilinear area weights in extended
# precision). Reads the cases listed in argv[1] and writes each result block.
import sys
import numpy as np

A = -0.7

def kernel(x):
    if x < 1:
        return (A + 2) * x ** 3 - (A + 3) * x ** 2 + 1
    if x < 2:
        return A * x ** 3 - 5 * A * x ** 2 + 8 * A * x - 4 * A
    return 0.0

K = [kernel(r / 64.0) for r in range(129)]

def line_plan(N, n):
    k = min((n * 100 // N) // 100, n - 1)
    plan = []
    for x in range(n):
        if x <= k:
            plan.append((0, None))
        elif x <= n - k - 2:
            P = x * N * 64 // n
            plan.append((P >> 6, P & 63))
        else:
            plan.append((N - 1, None))
    return plan

def resample_line(line, n, bits):
    # line: array (N, samples) of ints
    N = line.shape[0]
    out = np.zeros((n, line.shape[1]), dtype=np.int64)
    top = 255 if bits == 8 else 65535
    for x, (i, f) in enumerate(line_plan(N, n)):
        if f is None:
            out[x] = line[i]
            continue
        taps = [min(max(j, 0), N - 1) for j in (i - 1, i, i + 1, i + 2)]
        rows = (64 + f, f, 64 - f, 128 - f)
        v = np.zeros(line.shape[1], dtype=np.int64)
        for t, r in zip(taps, rows):
            v += np.trunc(K[r] * line[t].astype(np.float64)).astype(np.int64)
        out[x] = np.clip(v, 0, top)
    return out

def bicubic(src, w, h, bits):
    # src: (H, W, samples) in memory row order
    H, W, s = src.shape
    mid = np.zeros((H, w, s), dtype=np.int64)
    for y in range(H):
        mid[y] = resample_line(src[y], w, bits)
    out = np.zeros((h, w, s), dtype=np.int64)
    for x in range(w):
        out[:, x] = resample_line(mid[:, x], h, bits)
    return out

def bilinear(src, w, h, src_bu, dst_bu):
    # src in memory order -> image order by the flag; result back to memory order
    img = src[::-1] if src_bu == 1 else src
    H, W, s = img.shape
    L = np.longdouble
    out = np.zeros((h, w, s), dtype=np.int64)
    for r in range(h):
        sr = r * H
        o, m = sr // h, sr % h
        o1 = o + 1 if o < H - 1 else o
        for q in range(w):
            t = q * W
            k, n = t // w, t % w
            k1 = k + 1 if k < W - 1 else k
            Aq, Bq = L(n), L(w - n)
            for c in range(s):
                p00, p10 = L(int(img[o, k, c])), L(int(img[o, k1, c]))
                p01, p11 = L(int(img[o1, k, c])), L(int(img[o1, k1, c]))
                v = ((Aq * p11 + Bq * p01) * L(m) / L(w) + (Aq * p10 + Bq * p00) * L(h - m) / L(w)) / L(h)
                out[r, q, c] = int(v)
    return out[::-1] if dst_bu == 1 else out

def load(path, W, H, s, bits):
    b = bits // 8
    stride = (W * s * b + 3) // 4 * 4
    raw = np.fromfile(path, dtype=np.uint8).reshape(H, stride)[:, : W * s * b]
    dt = np.uint8 if bits == 8 else np.dtype('<u2')
    return np.frombuffer(raw.tobytes(), dtype=dt).reshape(H, W, s).astype(np.int64)

def save(path, arr, bits):
    h, w, s = arr.shape
    b = bits // 8
    stride = (w * s * b + 3) // 4 * 4
    dt = np.uint8 if bits == 8 else np.dtype('<u2')
    block = np.zeros((h, stride), dtype=np.uint8)
    block[:, : w * s * b] = np.frombuffer(arr.astype(dt).tobytes(), dtype=np.uint8).reshape(h, w * s * b)
    block.tofile(path)

for line in open(sys.argv[1]):
    kind, W, H, w, h, s, bits, sbu, dbu, inp, outp = line.split()
    W, H, w, h, s, bits, sbu, dbu = map(int, (W, H, w, h, s, bits, sbu, dbu))
    src = load(inp, W, H, s, bits)
    res = bicubic(src, w, h, bits) if kind == 'bicubic' else bilinear(src, w, h, sbu, dbu)
    save(outp, res, bits)
print('ok')
