#!/usr/bin/env bash
# Checks that the build tree's bin/ holds every deliverable under its exact installed name.
set -u
bin=$1
status=0
for f in VelostraPI Reader/VelostraReader Reader/EULA.txt libVCMLDSC2.so libDevelib2.so \
         Importer/PVX.GIM Importer/TIFF.GIM Importer/BMP.GIM Importer/JPEG.GIM \
         Exporter/JPEG.GEX Exporter/TIFF.GEX Exporter/BMP.GEX ID_PVX.so CX_PVPI.so; do
  [[ -e "$bin/$f" ]] || { echo "missing: $f"; status=1; }
done
for d in Importer Exporter Reader Profiles/CameraProfiles Profiles/MonitorProfiles registry; do
  [[ -d "$bin/$d" ]] || { echo "missing folder: $d"; status=1; }
done
# Plug-ins must load on their own: every symbol they need is resolved.
for m in "$bin"/Importer/*.GIM "$bin"/Exporter/*.GEX "$bin"/*.so; do
  if ldd -r "$m" 2>&1 | grep -q 'undefined symbol'; then echo "unresolved symbols: $m"; status=1; fi
done
exit $status
