#include "core/app/InstanceHandOver.h"

#include "core/AppSettings.h"
#include "media/util/ProfileSettings.h"
#include "platform/system/SingleInstance.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace {

constexpr std::string_view kActivate = "activate";
constexpr std::string_view kCommand = "command ";
constexpr int kConnectTimeoutMs = 1000;
// The first instance may still be starting its server: a later start keeps trying this long.
constexpr int kHandOverWaitMs = 2000;
constexpr int kMaxRequestBytes = 256;
// A later start writes its whole request as soon as it is connected, so a connection is never
// kept longer than this: one that sends nothing would otherwise hold a descriptor for ever.
constexpr int kConnectionLifetimeMs = 5000;
// Connections held at once; a newcomer beyond them pushes the oldest out rather than being
// refused, so someone who holds many idle connections can't shut later starts out.
constexpr size_t kMaxConnections = 32;

} // namespace

void CInstanceHandOver::EndConnection::operator()(QLocalSocket* socket) const
{
    socket->disconnect();
    socket->abort();
    // Not at once: the socket may be the one whose signal is being handled.
    socket->deleteLater();
}

CInstanceHandOver::CInstanceHandOver() = default;

CInstanceHandOver::~CInstanceHandOver()
{
    Release();
}

CInstanceHandOver::Start CInstanceHandOver::CheckOtherInstance(std::string_view name,
                                                               const std::string& fileToOpen,
                                                               std::chrono::milliseconds wait)
{
    InstanceLockStatus status{};
    auto lock = AcquireInstanceLock(name, wait, &status);
    if (status == InstanceLockStatus::Unavailable)
        return Start::Failed;
    if (lock) {
        m_name = name;
        m_lock = std::move(lock);
        return Listen(name) ? Start::FirstInstance : Start::FirstInstanceDeaf;
    }
    return HandOver(name, fileToOpen) ? Start::OtherInstanceRuns : Start::OtherInstanceUnreachable;
}

bool CInstanceHandOver::Listen(std::string_view name)
{
    if (const auto path = MakeInstanceSocketPath(name)) {
        auto server = std::make_unique<QLocalServer>();
        if (server->listen(QString::fromStdString(*path)) && PublishInstanceSocketPath(name, *path)) {
            m_socketPath = *path;
            m_server = std::move(server);
            QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] { OnConnection(); });
            return true;
        }
        server.reset();
        RemoveInstanceSocket(*path);
    }
    // A path an earlier instance left must not send later starts to a socket nobody answers.
    PublishInstanceSocketPath(name, std::string());
    return false;
}

void CInstanceHandOver::OnConnection()
{
    // One connection a call, as the server takes one from the system for each: however many
    // wait, the window thread returns to its other events in between.
    QLocalSocket* socket = m_server->nextPendingConnection();
    if (!socket)
        return;
    if (!IsPeerOfThisUser(static_cast<int>(socket->socketDescriptor()))) {
        EndConnection()(socket);
        return;
    }
    if (m_connections.size() >= kMaxConnections)
        m_connections.pop_front();
    m_connections.emplace_back(socket);
    QObject::connect(socket, &QLocalSocket::disconnected, m_server.get(), [this, socket] { End(socket); });
    QObject::connect(socket, &QLocalSocket::readyRead, m_server.get(), [this, socket] { ReadRequests(socket); });
    auto* lifetime = new QTimer(socket);
    lifetime->setSingleShot(true);
    QObject::connect(lifetime, &QTimer::timeout, m_server.get(), [this, socket] { End(socket); });
    lifetime->start(kConnectionLifetimeMs);
}

void CInstanceHandOver::End(QLocalSocket* socket)
{
    const auto held = std::find_if(m_connections.begin(), m_connections.end(),
                                   [socket](const Connection& c) { return c.get() == socket; });
    if (held != m_connections.end())
        m_connections.erase(held);
}

void CInstanceHandOver::ReadRequests(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxRequestBytes).trimmed();
        const std::string_view request(line.constData(), static_cast<size_t>(line.size()));
        if (request == kActivate) {
            if (m_onActivate)
                m_onActivate();
        } else if (request.substr(0, kCommand.size()) == kCommand) {
            uint32_t id = 0;
            const std::string_view number = request.substr(kCommand.size());
            const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), id);
            // Only the hand-over command is taken from outside.
            if (ec == std::errc() && end == number.data() + number.size() && id == ID_EX_OPEN_FILE && m_onCommand)
                m_onCommand(id);
        }
    }
    if (socket->bytesAvailable() > kMaxRequestBytes)
        End(socket);
}

bool CInstanceHandOver::HandOver(std::string_view name, const std::string& fileToOpen)
{
    QLocalSocket socket;
    QElapsedTimer waited;
    waited.start();
    bool reached = false;
    while (!reached && waited.elapsed() < kHandOverWaitMs) {
        // Read each time: the first instance may not have published its path yet, or replace it.
        if (const auto socketPath = ReadInstanceSocketPath(name)) {
            socket.connectToServer(QString::fromStdString(*socketPath));
            // The folder was the user's own when it was read: only the user's program is told anything.
            reached = socket.waitForConnected(kConnectTimeoutMs) &&
                      IsPeerOfThisUser(static_cast<int>(socket.socketDescriptor()));
            if (!reached)
                socket.abort();
        }
        if (!reached)
            QThread::msleep(100);
    }
    if (!reached)
        return false;
    // The file goes to the settings only once someone is there to read it; the running
    // instance has its own working folder, so a relative path is made absolute here.
    if (!fileToOpen.empty()) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(fileToOpen, ec);
        WriteHandedOverFile(ec ? fileToOpen : absolute.lexically_normal().string());
    }
    std::string request = std::string(kActivate) + "\n";
    if (!fileToOpen.empty())
        request += std::string(kCommand) + std::to_string(ID_EX_OPEN_FILE) + "\n";
    const bool written = socket.write(request.data(), static_cast<qint64>(request.size())) ==
                         static_cast<qint64>(request.size());
    socket.flush();
    socket.disconnectFromServer(); // sends what is pending first
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectTimeoutMs);
    return written;
}

void CInstanceHandOver::Release()
{
    if (m_server) {
        m_connections.clear(); // the server's children: it deletes them at once
        m_server->close();
        m_server.reset();
        RemoveInstanceSocket(m_socketPath);
        m_socketPath.clear();
    }
    // Later starts must not read the path of a socket nobody listens on any more.
    if (m_lock)
        PublishInstanceSocketPath(m_name, std::string());
    m_lock.reset();
}

std::string ReadHandedOverFile()
{
    std::string path;
    RegReadString(HKEY_NONE, GetSettingsKey(kPreferenceSection), kExOpenFileValue, &path);
    return path;
}

void WriteHandedOverFile(const std::string& path)
{
    RegWriteString(HKEY_NONE, GetSettingsKey(kPreferenceSection), kExOpenFileValue, path);
}
