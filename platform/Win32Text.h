#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

namespace qmv {

// Windows speaks UTF-16; the program's text is UTF-8. Bytes that are not
// UTF-8 become U+FFFD, so they can name no real file.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view utf16);

} // namespace qmv

#endif
