// The root of the program's components: event handlers receive their sender as a TObject, so a
// handler can serve several components and compare the sender against each of them.
#pragma once

#include <functional>

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// A plain notification: only the sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;
