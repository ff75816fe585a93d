/*
 * Delivers text messages to handlers by channel name. Each subscription's TState is shared between
 * the bus list and its TSubscription handle. Post copies the matching states under FLock and calls
 * the handlers after releasing it, so a handler may subscribe, post or unsubscribe. Destroying a
 * handle removes its state, waits for any delivery in progress and marks the state dead, so a Post
 * that copied it earlier skips it.
 */
#include "common/untEventBus.h"

#include <algorithm>

struct TEventBus::TSubscription::TState {
    QString channel;
    THandler handler;
    // Held while a delivery runs; recursive, so a handler may drop its own
    // subscription.
    std::recursive_mutex call;
    bool alive = true;
};

TEventBus::TSubscription::TSubscription(TEventBus& bus, std::shared_ptr<TState> state)
    : FBus(bus), FState(std::move(state)) {}

TEventBus::TSubscription::~TSubscription() {
    FBus.Remove(FState);
    // A delivery already running on another thread ends before we do.
    std::lock_guard<std::recursive_mutex> wait(FState->call);
    FState->alive = false;
}

TEventBus& TEventBus::Instance() {
    static TEventBus bus;
    return bus;
}

std::unique_ptr<TEventBus::TSubscription> TEventBus::Subscribe(const QString& channel,
                                                               THandler handler) {
    auto state = std::make_shared<TSubscription::TState>();
    state->channel = channel;
    state->handler = std::move(handler);
    {
        std::lock_guard<std::mutex> lock(FLock);
        FSubscribers.push_back(state);
    }
    return std::unique_ptr<TSubscription>(new TSubscription(*this, std::move(state)));
}

void TEventBus::Post(const QString& channel, const QString& data) {
    std::vector<std::shared_ptr<TSubscription::TState>> targets;
    {
        std::lock_guard<std::mutex> lock(FLock);
        for (const auto& s : FSubscribers)
            if (s->channel == channel)
                targets.push_back(s);
    }
    for (const auto& s : targets) {
        std::lock_guard<std::recursive_mutex> call(s->call);
        // targets holds shared pointers, so a state removed meanwhile stays valid here; alive
        // tells whether its handle has been destroyed.
        if (s->alive)
            s->handler(data);
    }
}

int TEventBus::SubscriberCount(const QString& channel) const {
    std::lock_guard<std::mutex> lock(FLock);
    return int(std::count_if(FSubscribers.begin(), FSubscribers.end(),
                             [&](const auto& s) { return s->channel == channel; }));
}

void TEventBus::Remove(const std::shared_ptr<TSubscription::TState>& state) {
    std::lock_guard<std::mutex> lock(FLock);
    // Removes by pointer identity, so only this subscription goes even when others share its
    // channel.
    std::erase(FSubscribers, state);
}
