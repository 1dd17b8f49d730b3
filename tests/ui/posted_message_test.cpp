#include <QCoreApplication>
#include <QObject>
#include <QtTest>
#include <thread>
#include <vector>

#include "engine/app_messages.h"
#include "ui/common/posted_message.h"

namespace velquist {
namespace {

// Records the messages it is handed. On one chosen message it posts one more and delivers again
// from inside the handling, as a window does that opens a modal box while handling a message.
class Recorder final : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() != PostedMessageEvent::EventType()) return QObject::event(event);
        const auto* message = static_cast<PostedMessageEvent*>(event);
        seen.push_back({message->message, message->wParam});
        if (target != nullptr && message->message == WM_APP_ENTRY_STARTED &&
            message->wParam == deliverAgainAt) {
            target->Post(WM_APP_HASH_DONE, 0, 0);
            target->DeliverPosted();
        }
        return true;
    }

    struct Seen {
        uint32_t message;
        uintptr_t wParam;
    };
    std::vector<Seen> seen;
    QtMessageTarget* target = nullptr;
    uintptr_t deliverAgainAt = 0;
};

}  // namespace

class PostedMessageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each sender's messages arrive in the order it posted them, whole and once, whatever the
    // batches; a handler that asks for delivery while one is going on gets the next messages in
    // turn, not the newest first.
    void messagesArriveOnceInTheOrderEachSenderPosted() {
        constexpr uintptr_t kPerSender = 20000;
        Recorder recorder;
        QtMessageTarget target(&recorder);
        recorder.target = &target;
        recorder.deliverAgainAt = 7;
        std::vector<std::thread> senders;
        for (uint32_t sender = 0; sender < 2; ++sender) {
            senders.emplace_back([&target, sender] {
                for (uintptr_t i = 1; i <= kPerSender; ++i) {
                    target.Post(WM_APP_ENTRY_STARTED + sender, i, 0);
                }
            });
        }
        for (std::thread& sender : senders) sender.join();
        QTRY_COMPARE(recorder.seen.size(), size_t(2 * kPerSender + 1));
        QCOMPARE(recorder.seen.back().message, WM_APP_HASH_DONE);
        recorder.seen.pop_back();
        uintptr_t last[2] = {0, 0};
        for (const Recorder::Seen& seen : recorder.seen) {
            uintptr_t& previous = last[seen.message - WM_APP_ENTRY_STARTED];
            QCOMPARE(seen.wParam, previous + 1);
            previous = seen.wParam;
        }
    }

    // What was posted before a removal is handled at once when the window asks, before any
    // event loop runs again.
    void deliverPostedHandsOverWhatWasPostedSoFar() {
        Recorder recorder;
        QtMessageTarget target(&recorder);
        target.Post(WM_APP_ENTRY_STARTED, 1, 0);
        target.Post(WM_APP_ENTRY_DONE, 1, 0);
        target.DeliverPosted();
        QCOMPARE(recorder.seen.size(), size_t(2));
        QCOMPARE(recorder.seen[1].message, WM_APP_ENTRY_DONE);
        // The wake-up already on its way finds nothing more to hand over.
        QCoreApplication::processEvents();
        QCOMPARE(recorder.seen.size(), size_t(2));
    }
};

}  // namespace velquist

QTEST_MAIN(velquist::PostedMessageTest)
#include "posted_message_test.moc"
