// One running copy per user (and per data folder): the first copy holds an exclusive lock on a
// lock file and listens on a local socket beside it; a later copy finds the lock taken, asks the
// first copy over the socket to bring its window to the front, and ends.
//
// The lock file lives in the user's private data folder (folders::AppDataFolder(), 0700), never in
// the shared temporary folder, where another user could hold it and keep the program from
// starting; it is opened through the descriptor of the folder checked (folders::OpenInAppDataFolder). The socket lives in $XDG_RUNTIME_DIR when that is the user's own private folder
// (folders::RuntimeFolder), else in the data folder too. Both are named "Quvarn215-<uid>" with ".lock" and ".sock"; when
// QUVARN_APPDATA moves the data folder, a short hash of it is added, so that copies on different
// data folders do not meet.
//
// The lock decides, not the socket: two copies started at the same moment cannot both win, and
// a socket left behind by a copy that crashed is removed by the next winner. The socket only
// carries the request to come to the front.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>

class QLocalServer;
class QWidget;

namespace qv {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class LockResult { Acquired, HeldElsewhere, Error };

    // name: the base name of the lock and socket files (DefaultName() for the program).
    explicit SingleInstance(std::string name = DefaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static std::string DefaultName();
    // Empty when the data folder cannot be made (the lock then cannot be taken).
    std::string LockPath() const;
    std::string SocketPath() const;

    // Takes the lock. Acquired: this is the only copy (the lock is held until Release or the
    // end of the object). HeldElsewhere: another copy runs. Error: the lock file cannot be used.
    LockResult Acquire();
    void Release();

    // The running copy's marker: listen for requests to come to the front. The running copy's
    // requests arrive as activateRequested().
    bool SetWindowMarker();
    void RemoveWindowMarker();

    // From a later copy: asks the running copy to come to the front. Retries for up to timeoutMs
    // while the running copy is still setting up its socket. True when the request was delivered.
    bool ActivateRunningCopy(int timeoutMs = 3000) const;

signals:
    void activateRequested();

private:
    void OnNewConnection();

    std::string name_;
    int fd_ = -1;
    QLocalServer* server_ = nullptr;
};

// The step of the start-up that decides: true when this copy must end (another runs, and when
// activate it has been asked to come to the front). An error other than "another copy runs"
// answers false and the program starts without the guard.
bool CheckSingleInstance(SingleInstance& instance, bool activate);

// What the running copy does on a request: restores its visible window when minimised, raises it
// and makes it the active window. The window is the active modal window, else the first visible
// top-level window.
void BringApplicationToFront();

}  // namespace qv
