// TCustomLineWSocket: with LineMode on, received data is handed over line by line. Bytes are
// collected in a buffer of the socket's own and OnDataAvailable is raised once per complete
// line (terminator included); in that handler Receive/ReceiveText serve only that line and
// RcvdCount is its length. Optionally what arrives is echoed to the peer and edited
// (backspace, tab) for interactive text protocols, and a line that never ends is reported
// through OnLineLimitExceeded. With LineMode off (or LineEnd empty) the layer is transparent,
// except that bytes it still holds are served first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "net/socket/line_buffer.h"
#include "net/socket/socks_wsocket_win.h"

using TLineLimitEvent = std::function<void(TObject* Sender, int32_t RcvdLength, bool& ClearData)>;

class TCustomLineWSocket : public TCustomSocksWSocket {
 public:
  TCustomLineWSocket() = default;

  bool LineMode() const { return line_mode_; }
  // A change with bytes held re-offers them from the message loop (message 1044): as lines
  // when switched on, as plain data when switched off. The unread rest of a line being
  // delivered stays first.
  virtual void SetLineMode(bool value);
  const std::string& LineEnd() const { return line_end_; }
  void SetLineEnd(const std::string& value);
  // Most bytes held without a terminator before OnLineLimitExceeded; 0 or less: no limit.
  int32_t LineLimit() const { return line_limit_; }
  void SetLineLimit(int32_t value) { line_limit_ = value; }
  bool LineEcho() const { return line_echo_; }
  void SetLineEcho(bool value) { line_echo_ = value; }
  bool LineEdit() const { return line_edit_; }
  void SetLineEdit(bool value) { line_edit_ = value; }

  // Raised when more than LineLimit bytes are held without a terminator; ClearData comes in
  // true, and left true the held bytes are discarded.
  TLineLimitEvent OnLineLimitExceeded;

  // Sends `text` followed by LineEnd. Returns the bytes queued (text and terminator), 0 for an
  // empty text, or -1 when the socket cannot send (reported as Send does; nothing is queued).
  virtual int32_t SendLine(const std::string& text);

 protected:
  virtual void NotifyLineLimitExceeded(int32_t count, bool& clear_data);
  // Edits the `count` bytes that just arrived at the end of the buffer and echoes them when
  // LineEcho is on.
  virtual void EditLine(int32_t count);

  bool DispatchWindowMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  int32_t GetRcvdCount() override;
  bool NotifyDataAvailable(uint16_t error) override;
  void NotifySessionClosed(uint16_t error) override;
  int DoRecv(char* buffer, int size, int flags) override;
  bool HoldsReceivedData() override {
    return !buffer_.Empty() || TCustomSocksWSocket::HoldsReceivedData();
  }

 private:
  bool LineDelivery() const { return line_mode_ && !line_end_.empty(); }
  void DeliverLines();
  // Offers the pending line until it has been read; false when a pass read nothing.
  bool DeliverPendingLine();
  // Offers the held bytes as plain data until they are gone or a pass reads nothing.
  void DeliverPlain();
  void CheckLineLimit();
  void RedeliverHeld();
  void Echo(const std::string& bytes);

  bool line_mode_ = false;
  std::string line_end_ = "\r\n";
  int32_t line_limit_ = 65536;
  bool line_echo_ = false;
  bool line_edit_ = false;
  LineBuffer buffer_;
  bool line_found_ = false;
};
