// Only one instance of the authoring program (or the reader, which shares the name) runs.
// The first instance holds the instance lock for its lifetime and listens on a local socket in
// a folder only the user may enter, whose path it keeps in the lock file. A later instance
// fails to take the lock within 200 ms: it reads that path, connects to the first, writes the
// file it was given to the profile value "ExOpenFile" (section "Preference"), asks the first
// instance to come to the front and to run command 349, and ends.
#pragma once

#include "platform/system/FileLock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QLocalServer;
class QLocalSocket;

inline constexpr uint32_t ID_EX_OPEN_FILE = 349;
inline constexpr std::string_view kExOpenFileValue = "ExOpenFile";

class CInstanceHandOver {
public:
    enum class Start {
        FirstInstance, // this instance runs; the handlers get what later instances send
        FirstInstanceDeaf, // this instance runs, but later ones can't reach it: tell, then run
        OtherInstanceRuns, // handed over: end now
        OtherInstanceUnreachable, // another instance holds the lock but could not be reached: tell, then end
        Failed, // no lock could be had at all (no private folder or lock file): run without the check
    };

    CInstanceHandOver();
    ~CInstanceHandOver();
    CInstanceHandOver(const CInstanceHandOver&) = delete;
    CInstanceHandOver& operator=(const CInstanceHandOver&) = delete;

    // Called on the UI thread when a later instance asks: come to the front, and the command
    // it sends (349 when it named a file).
    void SetActivateHandler(std::function<void()> handler) { m_onActivate = std::move(handler); }
    void SetCommandHandler(std::function<void(uint32_t)> handler) { m_onCommand = std::move(handler); }

    // The check of start-up. `fileToOpen` (may be empty) is the command line's file; it is
    // handed over as an absolute path, since the running instance has its own working folder.
    // Needs a Qt application object (the server answers from its event loop).
    Start CheckOtherInstance(std::string_view name, const std::string& fileToOpen,
                             std::chrono::milliseconds wait = std::chrono::milliseconds(200));

    // At exit: stops listening and lets go of the lock.
    void Release();

    bool IsFirstInstance() const { return m_lock.has_value(); }

private:
    // Ends a connection: no more signals from it, closed, deleted once back in the event loop.
    struct EndConnection {
        void operator()(QLocalSocket* socket) const;
    };
    using Connection = std::unique_ptr<QLocalSocket, EndConnection>;

    bool Listen(std::string_view name);
    static bool HandOver(std::string_view name, const std::string& fileToOpen);
    void OnConnection();
    void ReadRequests(QLocalSocket* socket);
    void End(QLocalSocket* socket);

    std::string m_name;
    std::optional<FileLock> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::string m_socketPath;
    // The connections held, oldest first: their only owner. A connection ends when it leaves
    // the list, whatever ends it (its peer, its time, a newcomer pushing it out, a request too
    // long, the end of listening), and in no other way.
    std::list<Connection> m_connections;
    std::function<void()> m_onActivate;
    std::function<void(uint32_t)> m_onCommand;
};

// The handed-over file: "ExOpenFile" of the section "Preference" under the settings root.
std::string ReadHandedOverFile();
void WriteHandedOverFile(const std::string& path);
