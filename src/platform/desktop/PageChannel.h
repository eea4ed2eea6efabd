// The line protocol between the game and its page helper (the program that runs the web view
// in a process of its own). One message a line: a word, then fields, each after a tab; a tab,
// line feed or backslash inside a field is escaped with a backslash. Written on a socket with
// MSG_NOSIGNAL, so a helper that died makes a failed write, never a signal in the game.
//
// game → helper: load PAGE URL UNREACHABLE | display PAGE X Y W H FULLSCREEN CLOSE-LABEL | close |
//                follow URL | answer ASK PAGE 0|1 URL
// helper → game: ready | failed WHY | ask ASK PAGE URL | closed PAGE | log 0|1 TEXT (1: error)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

class PageChannel {
public:
    /// Joins `fields` into one line (with its line feed).
    static std::string Encode(const std::vector<std::string>& fields);
    /// Splits one line (without its line feed) back into fields.
    static std::vector<std::string> Decode(std::string_view line);

    /// Takes `fd` over: it is closed with the channel.
    explicit PageChannel(int fd) : fd_(fd) {}
    ~PageChannel();
    PageChannel(const PageChannel&) = delete;
    PageChannel& operator=(const PageChannel&) = delete;
    /// The whole line, or false when the other side is gone.
    bool Send(const std::vector<std::string>& fields) const;
    /// Appends what was read to the buffer and takes the complete lines out of it; false at the
    /// end of the stream or on an error.
    bool Read(std::vector<std::string>& lines);
    int fd() const { return fd_; }
    /// Ends both directions at once: the other side reads the end of the stream, and a read
    /// blocked on this side returns.
    void Shutdown() const;

private:
    int fd_;
    std::string buffer_;
};

}  // namespace platform::desktop
