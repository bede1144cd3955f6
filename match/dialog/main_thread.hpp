// Delivery on the main thread without a detour: a value published on the main thread is handed
// on at once (so the queue receives a snapshot's animations in the order they were published),
// one published elsewhere is posted to the main loop.
#pragma once

#include "platform/rx/rx.hpp"

namespace Orvane::Scripts::Match::Dialog {

template <class T>
rx::Observable<T> OnMainThread(const rx::Observable<T>& source) {
  return rx::Observable<T>([source](rx::Observer<T> o) {
    return source.Subscribe(rx::Observer<T>{
        [o](const T& v) {
          if (rx::MainLoop::Current().IsMainThread()) {
            if (o.OnNext) o.OnNext(v);
          } else {
            rx::MainLoop::Current().Post([o, v] {
              if (o.OnNext) o.OnNext(v);
            });
          }
        },
        o.OnError, o.OnCompleted});
  });
}

}  // namespace Orvane::Scripts::Match::Dialog
