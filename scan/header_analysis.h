#pragma once
// Header analysis: the rules that take the header facts of a G-code source, line by line, into
// HeaderInfo, and the report of a source that cannot be read.

#include "app/context.h"
#include "scan/header_info.h"
#include "scan/line_scanner.h"

namespace vexa {

// The line handler: applies every header rule to the scanner's current line.
void AnalyseHeaderLine(LineScanner& scanner, HeaderInfo& info);

// The scanner events of an import: lines go to AnalyseHeaderLine on ctx.headerInfo; an error
// shows "File Error  (n)  ProgramId" and marks the scan as failed.
class HeaderScanEvents : public LineScannerEvents {
 public:
  explicit HeaderScanEvents(Context& ctx) : ctx_(ctx) {}
  void OnLine(LineScanner& scanner) override;
  void OnError(LineScanner& scanner) override;
  bool failed() const { return failed_; }

 private:
  Context& ctx_;
  bool failed_ = false;
};

}  // namespace vexa
