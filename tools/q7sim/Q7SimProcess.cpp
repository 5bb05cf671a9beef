/*
 * Wraps a ChildProcess running q7sim: send writes newline-ended command lines, sync waits for an
 * "ok" reply, and quit or the destructor ends the child.
 */
#include "Q7SimProcess.h"

namespace q7sim {

Q7SimProcess::Q7SimProcess(const std::string& path, const std::string& display)
    : child_(ChildProcess::start(path, {"--display", display}))
{
}

// An empty command leaves child_ null, so running() is false.
Q7SimProcess::Q7SimProcess(const std::vector<std::string>& command)
    : child_(command.empty() ? nullptr
                             : ChildProcess::start(command.front(),
                                                   std::vector<std::string>(command.begin() + 1, command.end())))
{
}

Q7SimProcess::~Q7SimProcess()
{
    // When quit times out, child_ is still set, and the child is killed.
    if (!quit() && child_)
        child_->kill();
}

bool Q7SimProcess::send(const std::string& commands)
{
    if (!child_)
        return false;
    std::string text = commands;
    // Appends a newline only when missing, so "sync" and "sync\n" send the same line.
    if (text.empty() || text.back() != '\n')
        text += '\n';
    return child_->write(text);
}

bool Q7SimProcess::sync()
{
    std::string line;
    // send fails on a null child_, so readLine is never reached without one.
    return send("sync") && child_->readLine(line) && line == "ok";
}

bool Q7SimProcess::quit()
{
    if (!child_)
        return true;
    send("quit");
    // Give it a moment to close its windows; never wait for ever.
    if (!child_->finish(2000))
        return false;
    child_.reset();
    return true;
}

} // namespace q7sim
