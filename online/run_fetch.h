// Bibliant - personal reference manager.
// The request steps the Google Scholar and PLoS runs share: fetch one address through the
// run's session and read its answer byte by byte (counts) or as one text (result pages),
// with the run's cancel flag checked before and after the request and while it is read.
#pragma once

#include "online/ResponseReader.h"

#include <functional>
#include <string>
#include <string_view>

namespace vellox {

class CMyInternetSession;
class OnlineRun;

enum class FetchResult {
    Done,      // the answer was read (to its end, or until the reader had enough)
    Failed,    // no answer, or it broke off: the error text says why
    Cancelled, // the run was cancelled before, during or after the request
};

// Fetches `url` and hands the answer to `feed` one character at a time in byte mode (a byte
// above 0x7F as 0xFF00 plus the byte) until it returns false or the answer ends.
FetchResult FetchBytes(OnlineRun& run, CMyInternetSession& session, const std::u16string& url,
                       const std::function<bool(char16_t c)>& feed, std::u16string& error);

// Fetches `url` and reads the whole answer in chunk mode into `text`, decoded as the
// `encoding` given, or, when `encoding` is null, as the answer declares: by the charset of
// its Content-Type, else by a "charset=" within its first 1024 bytes (a page's meta element),
// else as UTF-8.
FetchResult FetchText(OnlineRun& run, CMyInternetSession& session, const std::u16string& url,
                      const ResponseReader::ChunkEncoding* encoding, std::u16string& text,
                      std::u16string& error);

// The encoding named by the first "charset=" in `text` (a Content-Type value, or the first
// bytes of a page): windows-1252 for ISO-8859-1, windows-1252 and US-ASCII, UTF-8 for any
// other name. False, with `encoding` unchanged, when `text` names none.
bool DeclaredEncoding(std::string_view text, ResponseReader::ChunkEncoding& encoding);

} // namespace vellox
