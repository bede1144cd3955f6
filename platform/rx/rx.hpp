// The reactive layer in one include: subscriptions and bags, observables and operators, subjects,
// observable values and collections, the main loop's dispatcher and the timer streams.
#pragma once

#include "platform/rx/collection.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/rx/observable.hpp"
#include "platform/rx/subject.hpp"
#include "platform/rx/subscription.hpp"
#include "platform/rx/timers.hpp"
