#include "core/app/InstanceHandOver.h"

#include "core/AppSettings.h"
#include "media/util/ProfileSettings.h"
#include "platform/system/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <charconv>
#include <filesystem>

namespace {

constexpr std::string_view kActivate = "activate";
constexpr std::string_view kCommand = "command ";
constexpr int kConnectTimeoutMs = 1000;
constexpr int kConnectAttempts = 5; // the first instance may still be starting its server
constexpr int kMaxRequestBytes = 256;

} // namespace

CInstanceHandOver::CInstanceHandOver() = default;

CInstanceHandOver::~CInstanceHandOver()
{
    Release();
}

CInstanceHandOver::Start CInstanceHandOver::CheckOtherInstance(std::string_view name,
                                                               const std::string& fileToOpen,
                                                               std::chrono::milliseconds wait)
{
    const auto socketName = GetInstanceSocketName(name);
    if (!socketName)
        return Start::Failed;
    InstanceLockStatus status{};
    auto lock = AcquireInstanceLock(name, wait, &status);
    if (status == InstanceLockStatus::Unavailable)
        return Start::Failed;
    if (lock) {
        m_lock = std::move(lock);
        Listen(*socketName);
        return Start::FirstInstance;
    }
    return HandOver(*socketName, fileToOpen) ? Start::OtherInstanceRuns : Start::OtherInstanceUnreachable;
}

bool CInstanceHandOver::Listen(const std::string& socketName)
{
    // An abstract socket goes with the process that held it, so a crashed instance leaves
    // nothing behind to remove.
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!m_server->listen(QString::fromStdString(socketName))) {
        m_server.reset(); // this instance still runs; later ones are told they can't reach it
        return false;
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] { OnConnection(); });
    return true;
}

void CInstanceHandOver::OnConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!IsPeerOfThisUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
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
                    if (ec == std::errc() && end == number.data() + number.size() && id == ID_EX_OPEN_FILE &&
                        m_onCommand)
                        m_onCommand(id);
                }
            }
            if (socket->bytesAvailable() > kMaxRequestBytes)
                socket->abort();
        });
    }
}

bool CInstanceHandOver::HandOver(const std::string& socketName, const std::string& fileToOpen)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        socket.connectToServer(QString::fromStdString(socketName));
        if (socket.waitForConnected(kConnectTimeoutMs))
            break;
        QThread::msleep(100);
    }
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
    // Anyone may listen under an abstract name: only our own user's program is told anything.
    if (!IsPeerOfThisUser(static_cast<int>(socket.socketDescriptor()))) {
        socket.abort();
        return false;
    }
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
        m_server->close();
        m_server.reset();
    }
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
