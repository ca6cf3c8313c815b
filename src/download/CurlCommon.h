#pragma once
// Small pieces every libcurl user of this folder shares.

#include <curl/curl.h>

#include <string>

#include "download/RetryPolicy.h"

namespace curl_common {

// libcurl of this age follows redirects without limit by default; a loop between
// two addresses would then never end.
inline constexpr long kMaxRedirects = 20;
inline constexpr long kConnectTimeoutSeconds = 60;

// The redirect rules of every request that fetches a package or its
// signature: followed, up to kMaxRedirects, to the protocols libcurl allows by default.
CURLcode FollowRedirects(CURL* handle);

// Write function that drops the body of a resolution request.
size_t DiscardBody(char* data, size_t size, size_t count, void* unused);

// The address as libcurl takes it: UTF-8, except that "file:///" addresses name
// a local path and therefore use the ANSI code page.
std::string NarrowUrl(const std::wstring& url);

std::wstring ErrorText(int result);

// Header function that keeps, in the retry_policy::Answer given as its data,
// the status and the Retry-After of the latest response (a redirect's or an
// interim answer's values do not outlive it).
size_t CaptureAnswer(char* data, size_t size, size_t count, void* answer);
// Installs CaptureAnswer on `handle` after clearing `answer`; a libcurl result.
CURLcode WatchAnswer(CURL* handle, retry_policy::Answer& answer);

// The package's MD5 that the address names: its second-to-last path segment
// when that has the length of one (32 hex digits), else empty (nothing to check).
std::string ExpectedMd5(const std::string& url);

}  // namespace curl_common
