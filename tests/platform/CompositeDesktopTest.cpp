// The floater's desktop made of the local one and a Wine session's, each
// played by an in-memory desktop.

#include "platform/bridge/CompositeDesktop.h"
#include "platform/memory/MemoryDesktop.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class Composite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session: Q7 with its document area, and a dialog in front of it.
        q7 = wine.add(0, "ThunderRT6MDIForm", "Q7");
        mdi = wine.add(q7, "MDIClient", "");
        doc = wine.add(mdi, "ThunderRT6FormDC", "Journal");
        edit = wine.add(doc, "Edit", "19121212-1212");
        wine.window(mdi).mdiActive = doc;
        dialog = wine.add(0, "ThunderRT6FormDC", "Boka/Boka om");
    }

    MemoryDesktop local, wine;
    CompositeDesktop desktop{local, wine};
    WindowId q7 = 0, mdi = 0, doc = 0, edit = 0, dialog = 0;
};

TEST_F(Composite, WineWindowsTakeThePlaceOfTheirTopmostTwin)
{
    // Front to back: an editor, Wine's two X11 windows, a terminal.
    const WindowId terminal = local.add(0, "XTerm", "bash");
    const WindowId twinQ7 = local.add(0, "q7.exe", "Q7");
    local.add(0, "q7.EXE", "Boka/Boka om");
    const WindowId editor = local.add(0, "Gedit", "notes");
    (void)twinQ7;
    const auto top = desktop.topLevelWindows();
    EXPECT_EQ(top, (std::vector<WindowId>{editor, dialog | kWineWindow, q7 | kWineWindow, terminal}));
}

TEST_F(Composite, WithoutAnyTwinTheSessionsWindowsComeLast)
{
    const WindowId terminal = local.add(0, "XTerm", "bash");
    EXPECT_EQ(desktop.topLevelWindows(),
              (std::vector<WindowId>{terminal, dialog | kWineWindow, q7 | kWineWindow}));
    // A class that merely contains ".exe" is no twin.
    const WindowId odd = local.add(0, "my.exe.tool", "x");
    EXPECT_EQ(desktop.topLevelWindows().front(), odd);
}

TEST_F(Composite, EachCallGoesToTheWindowsOwnSide)
{
    const WindowId terminal = local.add(0, "XTerm", "bash");
    const WindowId tq7 = q7 | kWineWindow;
    const auto all = desktop.descendants(tq7);
    EXPECT_EQ(all, (std::vector<WindowId>{mdi | kWineWindow, doc | kWineWindow, edit | kWineWindow}));
    EXPECT_EQ(desktop.mdiActiveChild(mdi | kWineWindow), doc | kWineWindow);
    EXPECT_EQ(desktop.className(edit | kWineWindow), "Edit");
    EXPECT_EQ(desktop.windowText(terminal, 10), "bash");
    // Mixed windows in one batch keep their order; one unknown on each side.
    const auto facts = desktop.windowFacts({edit | kWineWindow, terminal, 0x999 | kWineWindow, 0x999, doc | kWineWindow},
                                           {.className = true, .textChars = 20});
    EXPECT_EQ(facts, (std::vector<WindowFacts>{{"Edit", "19121212-1212", false},
                                               {"XTerm", "bash", false},
                                               {},
                                               {},
                                               {"ThunderRT6FormDC", "Journal", false}}));
    EXPECT_EQ(desktop.mdiActiveChild(edit | kWineWindow), 0u) << "no document: no tagged zero";
}

TEST_F(Composite, MessagesToWineWindowsUseTheSessionsRegistrationAndAtoms)
{
    // The session registered other names first: its ids differ from ours.
    wine.registerMessage("Something else");
    const MessageId id = desktop.registerMessage("OrvanaSetActivePerson");
    ASSERT_NE(id, 0u);
    const MessageId wineId = wine.registerMessage("OrvanaSetActivePerson");
    ASSERT_NE(id, wineId);

    EXPECT_TRUE(desktop.sendPrivateText(q7 | kWineWindow, id, 3, "PNR=191212121212"));
    ASSERT_EQ(wine.sent.size(), 1u);
    EXPECT_EQ(wine.sent[0].message.target, q7);
    EXPECT_EQ(wine.sent[0].message.id, wineId);
    EXPECT_EQ(wine.sent[0].atomText, "PNR=191212121212");
    EXPECT_EQ(wine.liveAtoms(), 0u);
    EXPECT_TRUE(local.sent.empty());

    EXPECT_TRUE(desktop.sendMessage(q7 | kWineWindow, id, 1, 2));
    EXPECT_EQ(wine.sent.back().message.id, wineId);
    EXPECT_EQ(wine.sent.back().message.lParam, 2);

    // An atom made here for the message (as Orvana's commands do) arrives
    // as the session's atom with the same text.
    const AtomId ours = desktop.addAtom("PNR=193405067897");
    ASSERT_NE(ours, 0u);
    EXPECT_TRUE(desktop.sendMessage(q7 | kWineWindow, id, 0, ours));
    desktop.deleteAtom(ours);
    EXPECT_EQ(wine.sent.back().atomText, "PNR=193405067897");
    EXPECT_NE(wine.sent.back().message.lParam, std::int64_t(ours));
    EXPECT_EQ(wine.liveAtoms(), 0u);
    EXPECT_EQ(local.liveAtoms(), 0u);
    // Once deleted, the same number is a plain LPARAM again.
    EXPECT_TRUE(desktop.sendMessage(q7 | kWineWindow, id, 0, ours));
    EXPECT_EQ(wine.sent.back().message.lParam, std::int64_t(ours));
    EXPECT_EQ(wine.sent.back().atomText, "");
    // A message never registered here (WM_CLOSE) keeps its number.
    EXPECT_TRUE(desktop.sendMessage(q7 | kWineWindow, 0x0010, 0, 0));
    EXPECT_EQ(wine.sent.back().message.id, 0x0010u);
}

TEST_F(Composite, ProgramsStartInTheSessionDocumentsOpenLocally)
{
    wine.startableFiles = {"/opt/orvana/orvana.exe"};
    local.startableFiles = {"/opt/orvana/manual.pdf", "/usr/bin/progress"};
    EXPECT_TRUE(desktop.runProgram("/opt/orvana/orvana.exe", "PNR=191212121212", "/opt/orvana"));
    EXPECT_TRUE(desktop.shellOpen("/opt/orvana/manual.pdf", "/opt/orvana"));
    EXPECT_TRUE(desktop.runProgram("/usr/bin/progress", "", ""));
    ASSERT_EQ(wine.shellCalls.size(), 1u);
    EXPECT_EQ(wine.shellCalls[0].parameters, "PNR=191212121212");
    EXPECT_EQ(local.shellCalls.size(), 2u);
}

TEST_F(Composite, OurOwnWindowsAreLocal)
{
    const WindowId mine = desktop.createApplicationWindow("TQ7FloaterFrmOrvana", "Q7-Floater");
    ASSERT_NE(mine, 0u);
    EXPECT_FALSE(CompositeDesktop::isWine(mine));
    EXPECT_TRUE(local.exists(mine));
    desktop.destroyWindow(q7 | kWineWindow); // never someone else's
    EXPECT_TRUE(wine.exists(q7));
}

} // namespace
