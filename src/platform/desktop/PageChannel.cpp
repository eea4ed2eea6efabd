/*
 * Turns lists of fields into single escaped lines and back, and carries them over a stream socket.
 * Escaping keeps raw tabs and line feeds out of the fields, so both can serve as separators. Read
 * gathers the bytes in buffer_ and hands out complete lines still encoded, for the caller to pass
 * to Decode.
 */
#include "platform/desktop/PageChannel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform::desktop {

std::string PageChannel::Encode(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += '\t';
        for (char c : fields[i]) {
            if (c == '\\')
                line += "\\\\";
            else if (c == '\t')
                line += "\\t";
            else if (c == '\n')
                line += "\\n";
            else
                line += c;
        }
    }
    line += '\n';
    return line;
}

std::vector<std::string> PageChannel::Decode(std::string_view line) {
    // Starting with one empty field means even an empty line decodes to one field, so callers can
    // read the first unchecked.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

PageChannel::~PageChannel() {
    if (fd_ >= 0) ::close(fd_);
}

void PageChannel::Shutdown() const {
    ::shutdown(fd_, SHUT_RDWR);
}

bool PageChannel::Send(const std::vector<std::string>& fields) const {
    const std::string line = Encode(fields);
    // The socket may take only part of the line, so each pass goes on from the first unsent byte.
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::send(fd_, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool PageChannel::Read(std::vector<std::string>& lines) {
    char chunk[4096];
    ssize_t n;
    do {
        n = ::read(fd_, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    // One read may bring several lines or a fragment: from "ab\ncd", "ab" is handed out and "cd"
    // waits for the next read.
    for (size_t end = buffer_.find('\n'); end != std::string::npos; end = buffer_.find('\n')) {
        lines.push_back(buffer_.substr(0, end));
        buffer_.erase(0, end + 1);
    }
    return true;
}

}  // namespace platform::desktop
