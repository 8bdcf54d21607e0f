#include "ConService/HttpServer/HttpReply.h"

#include <civetweb.h>

#include <cstring>
#include <ctime>

#include "ConService/HttpServer/HttpDate.h"

namespace conservice::httpserver {
namespace {

const char* ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 304:
            return "Not Modified";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 416:
            return "Range Not Satisfiable";
        default:
            return "Unknown";
    }
}

// True when the comma-separated Connection value names `token`.
bool HasToken(const char* value, std::string_view token) {
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        if (item.size() == token.size() &&
            strncasecmp(item.data(), token.data(), token.size()) == 0) {
            return true;
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

bool KeepAlive(mg_connection* conn) {
    const char* version = mg_get_request_info(conn)->http_version;
    const char* connection = mg_get_header(conn, "Connection");
    if (connection && HasToken(connection, "close")) return false;
    if (version && std::strcmp(version, "1.0") == 0) {
        return connection && HasToken(connection, "keep-alive");
    }
    return true;
}

}  // namespace

std::string ResponseHead(mg_connection* conn, int status, const HeaderList& headers,
                         std::optional<std::uint64_t> contentLength) {
    const bool keepAlive = KeepAlive(conn);
    if (!keepAlive) mg_disable_connection_keep_alive(conn);

    std::string head;
    head.reserve(384);
    head += "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        head.append(name).append(": ").append(value).append("\r\n");
    }
    if (contentLength) head += "Content-Length: " + std::to_string(*contentLength) + "\r\n";
    head += "Date: " + FormatHttpDate(static_cast<std::int64_t>(std::time(nullptr))) + "\r\n";
    head += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return head;
}

int SendSmall(mg_connection* conn, int status, bool headOnly, std::string_view body,
              const HeaderList& headers, const char* contentType) {
    HeaderList all;
    all.reserve(headers.size() + 1);
    all.emplace_back("Content-Type", contentType);
    all.insert(all.end(), headers.begin(), headers.end());
    std::string response = ResponseHead(conn, status, all, body.size());
    if (!headOnly) response.append(body);
    mg_write(conn, response.data(), response.size());
    return status;
}

int SendNotFound(mg_connection* conn, bool headOnly) {
    return SendSmall(conn, 404, headOnly, "404 Not Found\n");
}

}  // namespace conservice::httpserver
