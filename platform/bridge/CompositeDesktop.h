#pragma once
// The floater's desktop when Windows programs run under Wine beside native
// ones: the local desktop (X11) and the Wine session's (through the bridge)
// as one.
//
//  - A Wine window's id carries kWineWindow; every call about it goes to the
//    session, every other one to the local desktop.
//  - Top-level windows: the local list, front to back, where the windows
//    Wine shows on X11 (their class is the program's file name, "*.exe") are
//    replaced by the session's own list at the place of the topmost of them
//    (or at the end when none is shown), so no Wine window appears twice and
//    its child windows, invisible to X11, are reachable.
//  - Our own windows, registered messages, atoms and documents live on the
//    local desktop. A message registered here and sent to a Wine window is
//    first registered in the session under the same name; when its LPARAM is an atom we made and
//    have not deleted, or it carries a private text, the text travels as an
//    atom of the session instead. Programs ("*.exe") start in the session.

#include "platform/Desktop.h"

#include <map>
#include <string>

namespace platform {

inline constexpr WindowId kWineWindow = WindowId(1) << 62;

class CompositeDesktop : public Desktop {
public:
    CompositeDesktop(Desktop& local, Desktop& wine) : local_(local), wine_(wine) {}

    static bool isWine(WindowId w) { return (w & kWineWindow) != 0; }
    // A top-level window Wine shows on the local desktop.
    static bool isWineTwin(const std::string& localClass);

    std::vector<WindowId> topLevelWindows() override;
    std::vector<WindowId> children(WindowId parent) override;
    std::vector<WindowId> descendants(WindowId parent) override;
    std::vector<WindowFacts> windowFacts(const std::vector<WindowId>& windows,
                                         const FactRequest& request) override;
    std::string className(WindowId w) override;
    std::string windowText(WindowId w, std::size_t maxChars) override;
    bool isVisible(WindowId w) override;
    bool isMinimized(WindowId w) override;
    std::optional<Rect> windowRect(WindowId w) override;
    WindowId mdiActiveChild(WindowId mdiClient) override;
    MessageId registerMessage(const std::string& name) override;
    AtomId addAtom(const std::string& text) override;
    std::string atomName(AtomId atom, std::size_t maxChars) override;
    void deleteAtom(AtomId atom) override;
    bool sendMessage(WindowId target, MessageId msg, std::int64_t wParam,
                     std::int64_t lParam) override;
    bool sendPrivateText(WindowId target, MessageId msg, std::int64_t wParam,
                         const std::string& text) override;
    std::string receivePrivateText(const Message& message, std::size_t maxChars) override;
    void restoreWindow(WindowId w) override;
    void raiseWindow(WindowId w) override;
    std::optional<Capture> captureWindow(WindowId w) override;
    WindowId createApplicationWindow(const std::string& cls, const std::string& title) override;
    void setWindowIdentity(WindowId w, const std::string& cls, const std::string& title) override;
    void destroyWindow(WindowId w) override;
    bool shellOpen(const std::string& file, const std::string& workingDir) override;
    bool runProgram(const std::string& file, const std::string& parameters,
                    const std::string& workingDir) override;

private:
    static WindowId tag(WindowId w) { return w ? (w | kWineWindow) : 0; }
    static WindowId untag(WindowId w) { return w & ~kWineWindow; }
    static std::vector<WindowId> tagged(std::vector<WindowId> ids);
    // The session's id of a message registered here (0 when the session
    // refused it); any other message keeps its number.
    MessageId wineMessage(MessageId local);

    Desktop& local_;
    Desktop& wine_;
    std::map<MessageId, std::string> names_; // registered here, by id
    std::map<MessageId, MessageId> wineIds_; // local id -> session id
    std::map<AtomId, std::string> atoms_;    // made here and not yet deleted
};

} // namespace platform
