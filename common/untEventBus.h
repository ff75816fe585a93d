#pragma once
// The in-process publish/subscribe hub: named channels carrying a text. A
// post reaches every subscriber of its channel synchronously, on the thread
// that posts; a subscriber that touches widgets hands the work over to the
// window thread itself.
//
// A subscription is an object: dropping it unsubscribes, and waits for a
// delivery to it that is running on another thread, so nothing is delivered
// to a subscriber that is gone.

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TEventBus {
public:
    using THandler = std::function<void(const QString& data)>;

    class TSubscription {
    public:
        ~TSubscription();
        TSubscription(const TSubscription&) = delete;
        TSubscription& operator=(const TSubscription&) = delete;

    private:
        friend class TEventBus;
        struct TState;
        explicit TSubscription(TEventBus& bus, std::shared_ptr<TState> state);
        TEventBus& FBus;
        std::shared_ptr<TState> FState;
    };

    // The process's hub.
    static TEventBus& Instance();

    TEventBus() = default;
    TEventBus(const TEventBus&) = delete;
    TEventBus& operator=(const TEventBus&) = delete;

    [[nodiscard]] std::unique_ptr<TSubscription> Subscribe(const QString& channel,
                                                           THandler handler);
    // Delivers data to the channel's subscribers, in the order they came.
    void Post(const QString& channel, const QString& data);
    int SubscriberCount(const QString& channel) const;

private:
    void Remove(const std::shared_ptr<TSubscription::TState>& state);

    mutable std::mutex FLock;
    std::vector<std::shared_ptr<TSubscription::TState>> FSubscribers;
};

// The channel the fiscal document list reports its progress on: the number
// of the document just read, as text.
inline const QString kReadEventChannel = QStringLiteral("ReadEvent");
