/*
 * Maps each command to one handler and its owner, and tells listeners when bindings change.
 * Changes made close together are gathered into one signal, sent from the event loop.
 */
#include "state/app_commands.h"

#include <QTimer>

void AppCommands::bind(Cmd cmd, QObject* owner, Handler handler)
{
    // emplace does not overwrite an existing entry, so the old binding must go first.
    remove(cmd);
    Binding binding{owner, std::move(handler), {}};
    // A screen destroyed without unbinding must not leave a handler into freed memory.
    if (owner)
        binding.ownerGone = connect(owner, &QObject::destroyed, this, [this, cmd, owner] { unbind(cmd, owner); });
    m_bindings.emplace(cmd, std::move(binding));
    notifyAfterFrame();
}

void AppCommands::unbind(Cmd cmd, QObject* owner)
{
    auto it = m_bindings.find(cmd);
    // Only the current owner can unbind: an old screen closing after a new one has bound the
    // command leaves the new handler in place.
    if (it == m_bindings.end() || it->second.owner != owner)
        return;
    remove(cmd);
    notifyAfterFrame();
}

bool AppCommands::has(Cmd cmd) const
{
    return m_bindings.count(cmd) != 0;
}

bool AppCommands::run(Cmd cmd)
{
    auto it = m_bindings.find(cmd);
    if (it == m_bindings.end())
        return false;
    // Copied: the handler may rebind or unbind while it runs.
    Handler handler = it->second.handler;
    handler();
    return true;
}

void AppCommands::dispose()
{
    m_disposed = true;
    disconnect(this, &AppCommands::changed, nullptr, nullptr);
}

void AppCommands::remove(Cmd cmd)
{
    auto it = m_bindings.find(cmd);
    if (it == m_bindings.end())
        return;
    // Otherwise the replaced owner's connection would outlive its binding.
    disconnect(it->second.ownerGone);
    m_bindings.erase(it);
}

void AppCommands::notifyAfterFrame()
{
    if (m_notifyPending || m_disposed)
        return;
    m_notifyPending = true;
    QTimer::singleShot(0, this, [this] {
        m_notifyPending = false;
        // Checked again because dispose may run between scheduling and this call.
        if (!m_disposed)
            emit changed();
    });
}
