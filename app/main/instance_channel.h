/// @file instance_channel.h
/// @brief The running copy's local socket: a second start asks it to show its window, and
/// other local programs of the same user may ask for the management dialog.
#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "local_command.h"

class QLocalServer;

namespace rigwin {

/// Listens on a per-user local socket and hands each known request line to a callback on the
/// UI thread. Everything is event driven: a silent or slow peer never blocks the window.
class InstanceChannel final {
  public:
    using Handler = std::function<void(LocalCommand)>;
    /// For commands with an argument (the axis of "test-move N"; 0 for the others).
    using ArgumentHandler = std::function<void(LocalCommand, int argument)>;

    explicit InstanceChannel(Handler handler);
    explicit InstanceChannel(ArgumentHandler handler);
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    /// Listens at `path` with owner-only permissions. Call only while holding the instance
    /// lock: a socket file left by a copy that died is removed first.
    bool Listen(const QString& path);

    /// The second start's side: asks the copy listening at `path` to show its window. Retries
    /// for up to `waitMs` while that copy is still starting; false when nobody answered.
    static bool AskToShow(const QString& path, int waitMs);

  private:
    ArgumentHandler handler_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace rigwin
