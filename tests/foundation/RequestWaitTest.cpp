// The request road through the wait hook, without windows: the clerk's stop
// reaches the transfer, and what it is told depends on whether the request
// had gone out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/UnitCommonExp.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/WaitHook.h"
#include "support/AgencyTest.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Plays the clerk: runs the work in a worker and presses stop when told to.
class ClerkStops : public WaitHook {
public:
    // AtOnce sets the stop flag before the work starts. AfterTheAgencyHasTheRequest holds the stop
    // back until RequestArrived has been called, so the transfer is stopped while the agency sits
    // on its delayed reply.
    enum class When { AtOnce, AfterTheAgencyHasTheRequest };
    explicit ClerkStops(When when) : when_(when) {}
    void Wait(const std::string& label, const std::function<void()>& work,
              std::atomic<bool>* stop) override {
        // Each label the hook is asked to wait under is kept, so a test can check which wait text
        // the request road chose.
        labels.push_back(label);
        if (stop && when_ == When::AtOnce) *stop = true;
        // Whatever work throws on the worker thread is caught here and rethrown on the calling
        // thread after the join. The caller then sees the transfer's own exception type, just as
        // if work had run inline.
        std::exception_ptr error;
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (stop && when_ == When::AfterTheAgencyHasTheRequest) {
            std::unique_lock lock(mutex);
            // The predicate covers a RequestArrived that came before this wait began, and spurious
            // wake-ups.
            arrivedCv.wait(lock, [&] { return arrived; });
            *stop = true;
        }
        // The join comes after the stop, so the worker can see the flag and end its transfer.
        // Joining before the thread object is destroyed is required, because destroying a joinable
        // std::thread calls std::terminate.
        worker.join();
        if (error) std::rethrow_exception(error);
    }
    // Called from the agency's handler thread. Taking the lock pairs this call with the wait in
    // Wait.
    void RequestArrived() {
        std::lock_guard lock(mutex);
        arrived = true;
        arrivedCv.notify_all();
    }
    std::vector<std::string> labels;

private:
    When when_;
    std::mutex mutex;
    std::condition_variable arrivedCv;
    // Guarded by mutex and never reset, so one ClerkStops serves one request. That is why the test
    // makes a second clerk for the save.
    bool arrived = false;
};

class RequestWait : public AgencyTest {
protected:
    // The hook is cleared before the base tear-down because it points at a clerk that lives on the
    // test body's stack.
    void TearDown() override {
        SetWaitHook(nullptr);
        AgencyTest::TearDown();
    }
};

TEST_F(RequestWait, AStopAfterTheRequestWentOutIsAnUnknownOutcome) {
    ClerkStops clerk(ClerkStops::When::AfterTheAgencyHasTheRequest);
    SetWaitHook(&clerk);
    // The agency keeps the request and holds its answer back.
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", [&](const RecordedRequest&) {
        clerk.RequestArrived();
        Reply r = XmlReply({});
        // With the answer held back two minutes, only the clerk's stop can end the call quickly.
        r.Delay = std::chrono::minutes(2);
        return r;
    });
    try {
        TUtilHttp::SendAndParse("RECEIVE_ADD_EMPLOYEE_INFO_NEW", {"AAB001", "100200300"}, rtPlain);
        ADD_FAILURE() << "a stopped request returned";
    } catch (const EReplyLostException& e) {
        EXPECT_EQ(e.Message(), "已停止等待：请求已经发出，服务器可能已经处理了它，结果未知。");
        // The lost reply carries an empty code.
        EXPECT_EQ(e.Code(), "");
    }
    EXPECT_EQ(clerk.labels, std::vector<std::string>{"数据保存中，请稍候..."});
    // A window's save tells it as the unknown outcome of a save.
    ClerkStops again(ClerkStops::When::AfterTheAgencyHasTheRequest);
    SetWaitHook(&again);
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", [&](const RecordedRequest&) {
        again.RequestArrived();
        Reply r = XmlReply({});
        r.Delay = std::chrono::minutes(2);
        return r;
    });
    try {
        // The save's message wraps the transfer's sentence as its reason line. The log must still
        // name ETransferStopped.
        SendStoringLogged("TForm_Test", "RECEIVE_ADD_EMPLOYEE_INFO_NEW", "保存",
                          {"AAB001", "100200300"}, rtPlain);
        ADD_FAILURE() << "a stopped save returned";
    } catch (const EReplyLostException& e) {
        EXPECT_EQ(e.Message(),
                  "保存结果未知：请求已发出，但没有收到服务器的回答，保存可能已经完成。\n"
                  "原因：已停止等待：请求已经发出，服务器可能已经处理了它，结果未知。\n"
                  "请先“查询”，确认保存是否已经完成，再决定是否重做，以免重复申报。");
    }
    EXPECT_NE(Log().find("ETransferStopped"), std::string::npos) << Log();
}

TEST_F(RequestWait, AStopBeforeTheRequestWentOutSendsNothing) {
    ClerkStops clerk(ClerkStops::When::AtOnce);
    SetWaitHook(&clerk);
    // This reply is registered but must never be asked for. The check at the end finds no recorded
    // requests.
    agency.OnAction("QUERY_AC6C", XmlReply({}));
    try {
        TUtilHttp::SendAndParse("QUERY_AC6C", {"AAB001", "100200300"}, rtNested);
        ADD_FAILURE() << "a stopped request returned";
    } catch (const EReplyLostException&) {
        // A stop before sending must come out as a plain ESendAndParseXMLException, never as an
        // unknown outcome.
        ADD_FAILURE() << "nothing went out, yet the outcome is called unknown";
    } catch (const ESendAndParseXMLException& e) {
        EXPECT_EQ(e.Message(), "已停止等待，请求没有发出。");
    }
    EXPECT_TRUE(agency.Requests().empty());
}

// Without a stop the hook changes nothing: the reply comes back whole, a
// failure as itself.
TEST_F(RequestWait, AWaitNotStoppedReturnsTheReply) {
    agency.OnAction("QUERY_AC6C", XmlReply({{"AC6C_LIST", {{"AAC003", "张伟"}}}}));
    // Plain ignores the stop pointer and only moves the work to another thread and back. This
    // shows that the hop alone changes neither a reply nor a failure.
    class Plain : public WaitHook {
    public:
        void Wait(const std::string&, const std::function<void()>& work,
                  std::atomic<bool>*) override {
            std::exception_ptr error;
            std::thread([&] {
                try {
                    work();
                } catch (...) {
                    error = std::current_exception();
                }
            }).join();
            if (error) std::rethrow_exception(error);
        }
    } plain;
    SetWaitHook(&plain);
    auto reply = TUtilHttp::SendAndParse("QUERY_AC6C", {}, rtNested);
    EXPECT_EQ(reply->FindTable("AC6C_LIST")->GetRecord(0)->GetValue("AAC003"), "张伟");
    // A 505 status must keep its own message and the code 0004 after crossing the hook.
    agency.OnAction("QUERY_AC6C", Reply{.Status = 505});
    auto e = Failure([] { TUtilHttp::SendAndParse("QUERY_AC6C", {}, rtNested); });
    EXPECT_EQ(e.Message(), "连接服务器错误！");
    EXPECT_EQ(e.Code(), "0004");
}

}  // namespace
