// Long waits of the user-interface thread against the fake agency: a held
// request shows the progress window with what is waited for while the
// windows keep painting, and the clerk can stop it; a quick one shows
// nothing; a wait that cannot be stopped offers no button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/WaitHook.h"
#include "shell/Unit_Progress.h"
#include "shell/WaitWindow.h"
#include "support/FakeAgency.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Counts the shows of a widget and the paints of another.
class Watch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) ++shows;
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int shows = 0;
    int paints = 0;
};

class WaitWindow : public ::testing::Test {
protected:
    void SetUp() override {
        home.WriteSettings(agency.EndpointUrl());
        CreateDMHttp();
        if (!Form_Progress) Form_Progress = new TForm_Progress();
        Form_Progress->installEventFilter(&progressWatch);
        InstallWaitWindow();
        // A window of the program that must keep painting during a wait.
        other.resize(200, 100);
        other.show();
        other.installEventFilter(&otherWatch);
    }
    void TearDown() override {
        RemoveWaitWindow();
        Form_Progress->removeEventFilter(&progressWatch);
        DestroyDMHttp();
    }
    // A reply the agency holds back until the client leaves (or the test ends).
    void HoldAction(const std::string& action) {
        Reply held = XmlReply({});
        held.Delay = std::chrono::minutes(2);
        agency.OnAction(action, held);
    }
    // Repaints the other window every 50 ms while the wait runs.
    void KeepAsking() {
        auto* timer = new QTimer(&other);
        QObject::connect(timer, &QTimer::timeout, &other, [this] { other.update(); });
        timer->start(50);
    }

    TempProgramFolder home;
    ScriptedPrompter user;
    FakeAgency agency;
    Watch progressWatch, otherWatch;
    QWidget other;
};

struct Seen {
    bool Modal = false;
    std::string Label;
    bool StopShown = false;
    bool Painted = false;
};

// The clerk presses 停止 once the progress window is up.
void StopWhenShown(Seen& seen, const Watch& paints) {
    onNextModal(
        [&seen, &paints](QWidget* w) {
            auto* box = qobject_cast<TForm_Progress*>(w);
            seen.Modal = box != nullptr;
            if (!box) return;
            seen.Label = box->lbl1()->text().toStdString();
            seen.StopShown = box->btnStop()->isVisible();
            // The other window asks for paints all the time: they come while
            // the request is held.
            const int shownAt = paints.paints;
            seen.Painted = waitUntil([&] { return paints.paints > shownAt + 2; });
            box->btnStop()->click();
        },
        10000);
}

// Stopping a request whose body went out is "outcome unknown": the server
// may have done it. Before the stop the other window kept painting.
TEST_F(WaitWindow, AHeldRequestShowsTheProgressWindowAndCanBeStopped) {
    const std::string unknown = "已停止等待：请求已经发出，服务器可能已经处理了它，结果未知。";
    struct Case {
        const char* Action;
        const char* Label;
    };
    const Case cases[] = {{"QUERY_AC6C", "数据查询中，请稍候..."},
                          {"RECEIVE_ADD_EMPLOYEE_INFO_NEW", "数据保存中，请稍候..."},
                          {"SUBMIT_AC6C_LS", "数据提交中，请稍候..."},
                          {"DELETE_NEW_EMPLOYEE_INFO", "数据删除中，请稍候..."}};
    KeepAsking();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Action);
        HoldAction(c.Action);
        Seen seen;
        StopWhenShown(seen, otherWatch);
        try {
            TUtilHttp::SendAndParse(c.Action, {"AAB001", "100200300"}, rtNested);
            ADD_FAILURE() << "a stopped request returned a reply";
        } catch (const EReplyLostException& e) {
            EXPECT_EQ(e.Message(), unknown);
        }
        EXPECT_TRUE(seen.Modal);
        EXPECT_EQ(seen.Label, c.Label);
        EXPECT_TRUE(seen.StopShown);
        EXPECT_TRUE(seen.Painted);
        EXPECT_FALSE(Form_Progress->isVisible());
        // The request reached the agency whole.
        EXPECT_EQ(agency.LastRequest().Action, c.Action);
    }
}

// Escape is the clerk's stop as well, and Return on the button; the window
// that called still gets the failure with the unknown outcome (here through
// a window's logged request).
TEST_F(WaitWindow, EscapeOrReturnStopsTheWaitToo) {
    HoldAction("QUERY_AC6C");
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Return");
        onNextModal(
            [escape](QWidget* w) {
                auto* box = qobject_cast<TForm_Progress*>(w);
                ASSERT_NE(box, nullptr);
                QKeyEvent key(QEvent::KeyPress, escape ? Qt::Key_Escape : Qt::Key_Return,
                              Qt::NoModifier);
                QApplication::sendEvent(escape ? static_cast<QWidget*>(box) : box->btnStop(), &key);
            },
            10000);
        EXPECT_THROW(SendLogged("TForm_Test", "QUERY_AC6C", {}, rtNested), EReplyLostException);
        EXPECT_FALSE(Form_Progress->isVisible());
    }
}

// A quick request shows no progress window, and its reply comes back whole.
TEST_F(WaitWindow, AQuickRequestShowsNothing) {
    agency.OnAction("QUERY_AC6C", XmlReply({{"AC6C_LIST", {{"AAC003", "张伟"}}}}));
    for (int i = 0; i < 5; ++i) {
        auto reply = TUtilHttp::SendAndParse("QUERY_AC6C", {}, rtNested);
        ASSERT_NE(reply->FindTable("AC6C_LIST"), nullptr);
        EXPECT_EQ(reply->FindTable("AC6C_LIST")->GetRecord(0)->GetValue("AAC003"), "张伟");
    }
    EXPECT_EQ(progressWatch.shows, 0);
    // A failure still comes back as itself.
    agency.OnAction("QUERY_AC6C", Reply{.Status = 404});
    try {
        TUtilHttp::SendAndParse("QUERY_AC6C", {}, rtNested);
        ADD_FAILURE() << "no failure";
    } catch (const ESendAndParseXMLException& e) {
        EXPECT_EQ(e.Message(), "连接服务器错误！");
        EXPECT_EQ(e.Code(), "0003");
    }
    EXPECT_EQ(progressWatch.shows, 0);
}

// A wait that cannot be stopped shows its label without a button, and
// Escape leaves it alone; what the work raises reaches the caller.
TEST_F(WaitWindow, AWaitThatCannotBeStoppedOffersNoButton) {
    std::atomic<bool> release{false};
    Seen seen;
    onNextModal(
        [&](QWidget* w) {
            auto* box = qobject_cast<TForm_Progress*>(w);
            seen.Modal = box != nullptr;
            if (!box) return;
            seen.Label = box->lbl1()->text().toStdString();
            seen.StopShown = box->btnStop()->isVisible();
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(box, &escape);
            release = true;
        },
        10000);
    EXPECT_THROW(RunWaited(
                     "表格读取中，请稍候...",
                     [&] {
                         EXPECT_FALSE(WaitStopRequested());
                         while (!release)
                             std::this_thread::sleep_for(std::chrono::milliseconds(10));
                         throw std::runtime_error("read failed");
                     },
                     false),
                 std::runtime_error);
    EXPECT_TRUE(seen.Modal);
    EXPECT_EQ(seen.Label, "表格读取中，请稍候...");
    EXPECT_FALSE(seen.StopShown);
}

// Called from a worker (an export's own request), the work runs right there:
// no second progress window.
TEST_F(WaitWindow, AWorkersOwnRequestRunsWhereItIs) {
    agency.OnAction("QUERY_AC6C", XmlReply({}));
    std::thread::id ranOn;
    std::thread worker([&] {
        RunWaited(
            "数据查询中，请稍候...", [&] { ranOn = std::this_thread::get_id(); }, true);
        TUtilHttp::SendAndParse("QUERY_AC6C", {}, rtNested);
    });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_EQ(ranOn, workerId);
    EXPECT_EQ(progressWatch.shows, 0);
}

}  // namespace
