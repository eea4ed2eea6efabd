// Writes a random-touch soak script for the supermarket: fingers 0-9 and the mouse dragging
// (partly off screen), tapping and swiping, several at once; pauses and resumes with fingers
// down; palette pulls; and, with "reloads", the back button and play between rounds. Without
// reloads nothing touches the back button: a reload would put back an object lost out of
// reach. The script ends with every pointer up and the room left to settle, then states what
// the dump must show.
//   soak_script SEED GAME_MINUTES room|reloads OUT_FILE
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace {

constexpr int W = 1280, H = 720;  // the headless screen, pixels with y up
constexpr double FPS = 60.0;      // the fixed frame time of the run
// The palette's round button, closed and open; an open palette's strip is the bottom 250 px.
constexpr int PALETTE_X = 179, PALETTE_CLOSED_Y = 43, PALETTE_OPEN_Y = 310, STRIP_TOP = 250;
// The back button's corner (top left), where no soak press begins.
constexpr int BACK_RIGHT = 120, BACK_BOTTOM = H - 120;

class Writer {
public:
    Writer(unsigned seed, bool reloads) : random_(seed), reloads_(reloads) {}

    std::string Run(double minutes) {
        out_ << "scene GameScene\nframes 60\n";
        const long total = static_cast<long>(minutes * 60.0 * FPS);
        while (frames_ < total)
            Step();
        for (int id : std::set<int>(held_))
            Line("up " + std::to_string(id) + " screen " + Point(false));
        Line("frames 600");  // everything settles: falls, glides, chewing, returns
        return out_.str();
    }

private:
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
    int Pointer() { return Chance(0.15) ? -1 : Int(0, 9); }
    static std::string Pixels(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    /// A screen point; off screen by up to 200 pixels when allowed.
    std::string Point(bool offScreen) {
        const int m = offScreen ? 200 : 0;
        return Pixels(Int(-m, W + m), Int(-m, H + m));
    }
    /// A point on screen where a press may begin: anywhere but the back button.
    std::string PressPoint() {
        while (true) {
            const int x = Int(0, W), y = Int(0, H);
            if (x > BACK_RIGHT || y < BACK_BOTTOM) return Pixels(x, y);
        }
    }
    void Line(const std::string& s) {
        out_ << s << "\n";
        // Every input line runs one frame.
        if (s.rfind("frames ", 0) == 0)
            frames_ += std::atol(s.c_str() + 7);
        else
            ++frames_;
    }
    void Idle(int lo, int hi) { Line("frames " + std::to_string(Int(lo, hi))); }

    void Step() {
        const int pick = Int(0, 99);
        if (pick < 45) {
            Drag();
        } else if (pick < 60) {
            Line("tap screen " + PressPoint());
        } else if (pick < 70) {
            Swipe();
        } else if (pick < 78) {
            Several();
        } else if (pick < 84) {
            PauseHolding();
        } else if (pick < 92) {
            PalettePull();
        } else if (pick < 95 && reloads_) {
            BackAndPlay();
        } else {
            Idle(30, 600);
        }
        Idle(1, 40);
    }

    void Down(int id, const std::string& at) {
        Line("down " + std::to_string(id) + " screen " + at);
        held_.insert(id);
    }
    void Up(int id, bool offScreen) {
        Line("up " + std::to_string(id) + " screen " + Point(offScreen));
        held_.erase(id);
    }
    void Moves(int id, int n, bool offScreen) {
        for (int i = 0; i < n; ++i) {
            Line("drag " + std::to_string(id) + " screen " + Point(offScreen));
            if (Chance(0.3)) Idle(1, 30);  // held still, sometimes long enough to lift
        }
    }
    void Drag() {
        const int id = Pointer();
        Down(id, PressPoint());
        Moves(id, Int(1, 12), Chance(0.4));
        Up(id, Chance(0.2));
    }
    void Swipe() {
        // World units: the room (-20..64 by -3.6..10) and a little beyond.
        auto x = [&] { return std::to_string(Int(-24, 68)); };
        auto y = [&] { return std::to_string(Int(-5, 12)); };
        Line("swipe " + std::to_string(Int(0, 9)) + " " + x() + " " + y() + " " + x() + " " + y() +
             " " + std::to_string(Int(1, 20)));
        frames_ += 1;
    }
    void Several() {
        std::set<int> ids;
        const int n = Int(2, 6);
        while (static_cast<int>(ids.size()) < n)
            ids.insert(Pointer());
        for (int id : ids)
            Down(id, PressPoint());
        for (int round = 0; round < Int(2, 8); ++round)
            for (int id : ids)
                Moves(id, 1, Chance(0.3));
        for (int id : ids)
            Up(id, Chance(0.2));
    }
    void PauseHolding() {
        const int id = Pointer();
        Down(id, PressPoint());
        Moves(id, Int(1, 4), false);
        Line("pause");
        Idle(1, 120);
        Line("resume");
        // The finger still moves and lifts after the game came back.
        Moves(id, Int(0, 3), Chance(0.3));
        Up(id, false);
    }
    void PalettePull() {
        Line("tap screen " + Pixels(PALETTE_X, PALETTE_CLOSED_Y));
        Idle(30, 60);
        // A monster taken from the strip and pulled up into the room (or let go on the way).
        const int id = Pointer();
        Down(id, Pixels(Int(250, W - 20), Int(20, STRIP_TOP - 50)));
        for (int i = 0; i < Int(2, 6); ++i)
            Line("drag " + std::to_string(id) + " screen " + Pixels(Int(0, W), Int(STRIP_TOP, H)));
        Up(id, false);
        Idle(10, 60);
        if (Chance(0.5)) Line("tap screen " + Pixels(PALETTE_X, PALETTE_OPEN_Y));
    }
    void BackAndPlay() {
        for (int id : std::set<int>(held_))
            Up(id, false);
        // Home with the on-screen button and in again from the start screen, or the room
        // loaded straight. Not the device's back key: a random tap may have opened a dialog,
        // which that key closes instead.
        if (Chance(0.7)) {
            Line("click Game Manager/Overlay/Back");
            Idle(30, 90);
            Line("click Canvas/Play");
        } else {
            Line("scene GameScene");
            frames_ += 1;
        }
        Idle(60, 240);
    }

    std::mt19937 random_;
    bool reloads_;
    std::ostringstream out_;
    long frames_ = 0;
    std::set<int> held_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: soak_script SEED GAME_MINUTES room|reloads OUT_FILE\n");
        return 2;
    }
    const unsigned seed = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    const double minutes = std::strtod(argv[2], nullptr);
    const bool reloads = std::string(argv[3]) == "reloads";
    std::ofstream out(argv[4]);
    out << "# A generated soak of " << minutes << " game-minutes (seed " << seed << ", " << argv[3]
        << "). Nothing may log an error, leave the room or go non-finite.\n"
        << "# expect no-errors\n# expect scene GameScene\n# expect positions-finite\n"
        << "# expect objects-in-their-rooms\n";
    out << Writer(seed, reloads).Run(minutes);
    return out ? 0 : 1;
}
