/*
 * Joins two Desktop back ends into one: any window id carrying the kWineWindow bit is routed to
 * the Wine side with the bit stripped, and ids coming back from that side get the bit added, so
 * later calls find their way back. Every other id goes to the local side. Messages and atoms are
 * always made locally, and their names and texts are remembered. A message sent to a Wine window
 * can then be registered in the session on first use and cached. An atom passed as LPARAM can
 * travel as its text. For that translation, registerMessage or addAtom must have been called on
 * this object before the send.
 */
#include "CompositeDesktop.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

// Compares the last four characters case-insensitively, so "NOTEPAD.EXE" gives ".exe" and true. At
// least five characters are needed, so a bare ".exe" with no name before it is false.
bool endsWithExe(const std::string& s)
{
    if (s.size() < 5)
        return false;
    std::string tail = s.substr(s.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".exe";
}

} // namespace

bool CompositeDesktop::isWineTwin(const std::string& localClass)
{
    return endsWithExe(localClass);
}

std::vector<WindowId> CompositeDesktop::tagged(std::vector<WindowId> ids)
{
    for (WindowId& w : ids)
        w = tag(w);
    return ids;
}

std::vector<WindowId> CompositeDesktop::topLevelWindows()
{
    const std::vector<WindowId> local = local_.topLevelWindows();
    // classes[i] is read for each local window below, so this relies on the local side giving one
    // fact per id, in the order asked.
    const std::vector<WindowFacts> classes = local_.windowFacts(local, {.className = true});
    const std::vector<WindowId> wine = tagged(wine_.topLevelWindows());
    std::vector<WindowId> out;
    out.reserve(local.size() + wine.size());
    // Example: local [A, x.exe, B, y.exe] and session [W1, W2] give [A, W1, W2, B]. The session
    // list takes the place of the first twin, and later twins are dropped.
    bool placed = false;
    for (std::size_t i = 0; i < local.size(); ++i) {
        if (!isWineTwin(classes[i].className)) {
            out.push_back(local[i]);
        } else if (!placed) {
            out.insert(out.end(), wine.begin(), wine.end());
            placed = true;
        }
    }
    // No twin was shown locally, so the session's windows go after every local one.
    if (!placed)
        out.insert(out.end(), wine.begin(), wine.end());
    return out;
}

std::vector<WindowId> CompositeDesktop::children(WindowId parent)
{
    // Results from the session are tagged so that follow-up calls on them are routed back there.
    return isWine(parent) ? tagged(wine_.children(untag(parent))) : local_.children(parent);
}

std::vector<WindowId> CompositeDesktop::descendants(WindowId parent)
{
    return isWine(parent) ? tagged(wine_.descendants(untag(parent))) : local_.descendants(parent);
}

std::vector<WindowFacts> CompositeDesktop::windowFacts(const std::vector<WindowId>& windows,
                                                       const FactRequest& request)
{
    // One batch per side, the answers put back in the order asked.
    std::vector<WindowId> local, wine;
    for (WindowId w : windows)
        (isWine(w) ? wine : local).push_back(isWine(w) ? untag(w) : w);
    std::vector<WindowFacts> localFacts, wineFacts;
    if (!local.empty())
        localFacts = local_.windowFacts(local, request);
    if (!wine.empty())
        wineFacts = wine_.windowFacts(wine, request);
    std::vector<WindowFacts> out;
    out.reserve(windows.size());
    // Each side has its own cursor, so [L1, W1, L2] takes localFacts[0], wineFacts[0],
    // localFacts[1]. If a side answered fewer facts than it was asked for, the missing ones become
    // empty WindowFacts.
    std::size_t l = 0, w = 0;
    for (WindowId id : windows) {
        std::vector<WindowFacts>& side = isWine(id) ? wineFacts : localFacts;
        std::size_t& next = isWine(id) ? w : l;
        out.push_back(next < side.size() ? std::move(side[next]) : WindowFacts{});
        ++next;
    }
    return out;
}

std::string CompositeDesktop::className(WindowId w)
{
    return isWine(w) ? wine_.className(untag(w)) : local_.className(w);
}

std::string CompositeDesktop::windowText(WindowId w, std::size_t maxChars)
{
    return isWine(w) ? wine_.windowText(untag(w), maxChars) : local_.windowText(w, maxChars);
}

bool CompositeDesktop::isVisible(WindowId w)
{
    return isWine(w) ? wine_.isVisible(untag(w)) : local_.isVisible(w);
}

bool CompositeDesktop::isMinimized(WindowId w)
{
    return isWine(w) ? wine_.isMinimized(untag(w)) : local_.isMinimized(w);
}

std::optional<Rect> CompositeDesktop::windowRect(WindowId w)
{
    return isWine(w) ? wine_.windowRect(untag(w)) : local_.windowRect(w);
}

WindowId CompositeDesktop::mdiActiveChild(WindowId mdiClient)
{
    // tag leaves 0 as 0, so a session answer of no active child stays 0 instead of becoming a
    // tagged id.
    return isWine(mdiClient) ? tag(wine_.mdiActiveChild(untag(mdiClient)))
                             : local_.mdiActiveChild(mdiClient);
}

MessageId CompositeDesktop::registerMessage(const std::string& name)
{
    const MessageId id = local_.registerMessage(name);
    // A refused registration (0) is not remembered, so wineMessage later passes 0 through as a
    // system message.
    if (id != 0)
        names_[id] = name;
    return id;
}

MessageId CompositeDesktop::wineMessage(MessageId local)
{
    const auto known = wineIds_.find(local);
    if (known != wineIds_.end())
        return known->second;
    // Not registered here: a system message, the same number everywhere.
    const auto name = names_.find(local);
    if (name == names_.end())
        return local;
    // The session registers the name on first use. A refusal is not cached, so the next send asks
    // again.
    const MessageId id = wine_.registerMessage(name->second);
    if (id != 0)
        wineIds_[local] = id;
    return id;
}

AtomId CompositeDesktop::addAtom(const std::string& text)
{
    const AtomId atom = local_.addAtom(text);
    // Only atoms made here are recorded. sendMessage uses this map to turn an atom LPARAM into its
    // text.
    if (atom != 0)
        atoms_[atom] = text;
    return atom;
}

std::string CompositeDesktop::atomName(AtomId atom, std::size_t maxChars)
{
    // Atoms live only on the local desktop, so names are always looked up there.
    return local_.atomName(atom, maxChars);
}

void CompositeDesktop::deleteAtom(AtomId atom)
{
    // Forgetting the text first means a later send cannot forward the text of a deleted atom.
    atoms_.erase(atom);
    local_.deleteAtom(atom);
}

bool CompositeDesktop::sendMessage(WindowId target, MessageId msg, std::int64_t wParam,
                                   std::int64_t lParam)
{
    if (!isWine(target))
        return local_.sendMessage(target, msg, wParam, lParam);
    const MessageId id = wineMessage(msg);
    // The session refused the name: nothing is sent.
    if (id == 0)
        return false;
    // Our atom means nothing in the session: its text goes there as one of
    // the session's own, made and deleted around the message.
    if (lParam > 0 && lParam <= 0xFFFF) {
        const auto atom = atoms_.find(static_cast<AtomId>(lParam));
        if (atom != atoms_.end())
            return wine_.sendPrivateText(untag(target), id, wParam, atom->second);
    }
    return wine_.sendMessage(untag(target), id, wParam, lParam);
}

bool CompositeDesktop::sendPrivateText(WindowId target, MessageId msg, std::int64_t wParam,
                                       const std::string& text)
{
    if (!isWine(target))
        return local_.sendPrivateText(target, msg, wParam, text);
    const MessageId id = wineMessage(msg);
    return id != 0 && wine_.sendPrivateText(untag(target), id, wParam, text);
}

std::string CompositeDesktop::receivePrivateText(const Message& message, std::size_t maxChars)
{
    // Private texts are received only by our own windows, and those are always local.
    return local_.receivePrivateText(message, maxChars);
}

void CompositeDesktop::restoreWindow(WindowId w)
{
    isWine(w) ? wine_.restoreWindow(untag(w)) : local_.restoreWindow(w);
}

void CompositeDesktop::raiseWindow(WindowId w)
{
    isWine(w) ? wine_.raiseWindow(untag(w)) : local_.raiseWindow(w);
}

std::optional<Capture> CompositeDesktop::captureWindow(WindowId w)
{
    return isWine(w) ? wine_.captureWindow(untag(w)) : local_.captureWindow(w);
}

WindowId CompositeDesktop::createApplicationWindow(const std::string& cls, const std::string& title)
{
    return local_.createApplicationWindow(cls, title);
}

void CompositeDesktop::setWindowIdentity(WindowId w, const std::string& cls, const std::string& title)
{
    // Only local windows can be ours, so calls on Wine ids do nothing.
    if (!isWine(w))
        local_.setWindowIdentity(w, cls, title);
}

void CompositeDesktop::destroyWindow(WindowId w)
{
    if (!isWine(w))
        local_.destroyWindow(w);
}

bool CompositeDesktop::shellOpen(const std::string& file, const std::string& workingDir)
{
    return local_.shellOpen(file, workingDir);
}

bool CompositeDesktop::runProgram(const std::string& file, const std::string& parameters,
                                  const std::string& workingDir)
{
    // Files ending in ".exe", in any case, start in the session. All others start locally.
    return endsWithExe(file) ? wine_.runProgram(file, parameters, workingDir)
                             : local_.runProgram(file, parameters, workingDir);
}

} // namespace platform
