// Checks a dump against the "# expect" lines of a scenario script:
//   # expect node PATH FIELD OP VALUE   FIELD: position.x|y|z, localPosition.x|y|z, scale.x|y|z,
//   active,
//                                       activeInHierarchy, rotation, parent (OP: = only)
//   # expect state PATH TYPE KEY OP VALUE   a component's dump state value (number/bool/string),
//                                       else its editor field of that name
//   # expect sound CLIP                 some sound with this clip was started
//   # expect no-sound CLIP
//   # expect event NAME                 an analytics event with this name was reported
//   # expect log TEXT                   some log line contains TEXT
//   # expect no-log TEXT                no log line contains TEXT
//   # expect no-node PATH               no node has this path
//   # expect native CALL [ARG]          the native plug-in got CALL (with ARG among its arguments)
//   # expect no-errors                  no error log lines
//   # expect scene NAME                 the active scene at the end
//   # expect sounds-exist               every clip started is a file under the data folder
//   # expect objects-inside ROOM X0 Y0 X1 Y1   every draggable object of that room (by its
//                                       dump state) has its body inside the box
//   # expect objects-in-their-rooms     every draggable object that belongs to a room has its
//                                       body inside that room's box (whatever the rooms are)
//   # expect positions-finite           every node's position and local position are numbers
//   # expect view-inside PATH          the main camera's view lies inside the node's box collider
//                                       (a room), or inside its sprite (a backdrop)
//   # expect spans-view-width PATH     the node's sprite reaches both side edges of the view
//   # expect ui-inside                  every active button and toggle lies inside the screen
//   # expect controls-at-least PX       every active button and toggle is at least PX screen
//                                       pixels wide and high
//   # expect rect PATH FIELD OP VALUE   a UI node's screen rectangle: FIELD width, height,
//                                       left, right, bottom, top (pixels, origin bottom-left)
//   # expect apart PATH PATH            the two UI nodes' screen rectangles do not overlap
//   # expect dump KEY OP VALUE          a top-level value of the dump (quitRequested, frame, …)
//   # expect at FILE <expectation>      any of the above, against the dump that the script's
//                                       "dump FILE" line wrote during the run (FILE is found
//                                       next to DUMP), to check a moment in the middle
// OP is one of = != < <= > >=. A NaN (null in the dump) fails every comparison.
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

const json* FindNode(const json& dump, const std::string& path) {
    for (const auto& n : dump["nodes"])
        if (n["path"] == path) return &n;
    return nullptr;
}

// A wanted number; false for text that is not one (or not finite).
bool WantedNumber(const std::string& want, double& w) {
    char* end = nullptr;
    w = std::strtod(want.c_str(), &end);
    return end != want.c_str() && *end == '\0' && std::isfinite(w);
}

// A NaN in the game comes out of the dump as null; every comparison with it fails.
bool Compare(const json& actual, const std::string& op, const std::string& want) {
    double w = 0;
    if (actual.is_null()) return false;
    if (actual.is_number() || WantedNumber(want, w)) {
        if (!actual.is_number() || !WantedNumber(want, w)) return false;
        const double a = actual.get<double>();
        if (!std::isfinite(a)) return false;
        if (op == "=") return std::fabs(a - w) < 1e-3;
        if (op == "!=") return std::fabs(a - w) >= 1e-3;
        if (op == "<") return a < w;
        if (op == "<=") return a <= w + 1e-3;
        if (op == ">") return a > w;
        if (op == ">=") return a >= w - 1e-3;
        return false;
    }
    std::string a = actual.is_string() ? actual.get<std::string>() : actual.dump();
    if (op == "=") return a == want;
    if (op == "!=") return a != want;
    return false;
}

json NodeField(const json& n, const std::string& field) {
    auto dot = field.find('.');
    std::string base = field.substr(0, dot);
    if (dot == std::string::npos) return n.contains(base) ? n[base] : json();
    int axis = field.back() == 'x' ? 0 : field.back() == 'y' ? 1 : 2;
    return n.contains(base) ? n[base][axis] : json();
}

// True when the box {"min": [x, y], "max": [x, y]} `inner` lies inside `outer` (within 0.001).
bool Inside(const json& inner, const json& outer) {
    for (int i = 0; i < 2; ++i) {
        const json a = inner.is_object() ? inner["min"][i] : json();
        const json b = inner.is_object() ? inner["max"][i] : json();
        const json lo = outer.is_object() ? outer["min"][i] : json();
        const json hi = outer.is_object() ? outer["max"][i] : json();
        if (!a.is_number() || !b.is_number() || !lo.is_number() || !hi.is_number()) return false;
        if (a.get<double>() < lo.get<double>() - 1e-3 || b.get<double>() > hi.get<double>() + 1e-3)
            return false;
    }
    return true;
}

// The screen rectangle of a UI node ({"min": [x, y], "max": [x, y]}), or null.
json ScreenRect(const json* n) {
    if (n == nullptr) return json();
    for (const auto& c : (*n)["components"])
        if (c["type"] == "RectTransform" && c["state"].contains("screenRect"))
            return c["state"]["screenRect"];
    return json();
}

json RectField(const json& r, const std::string& field) {
    if (!r.is_object()) return json();
    const json& lo = r["min"];
    const json& hi = r["max"];
    if (!lo[0].is_number() || !lo[1].is_number() || !hi[0].is_number() || !hi[1].is_number())
        return json();
    if (field == "width") return hi[0].get<double>() - lo[0].get<double>();
    if (field == "height") return hi[1].get<double>() - lo[1].get<double>();
    if (field == "left") return lo[0];
    if (field == "right") return hi[0];
    if (field == "bottom") return lo[1];
    if (field == "top") return hi[1];
    return json();
}

// One expectation of the given kind against `dump`; false in `known` for an unknown kind.
bool Check(const json& dump, const std::string& kind, std::istringstream& in,
           const std::string& dataDir, std::string& what, bool& known) {
    known = true;
    bool ok = false;
    if (kind == "node") {
        std::string path, field, op, value;
        in >> std::quoted(path) >> field >> op;
        std::getline(in >> std::ws, value);
        const json* n = FindNode(dump, path);
        json actual = n ? NodeField(*n, field) : json();
        ok = n && Compare(actual, op, value);
        what = path + " " + field + " " + op + " " + value + " (actual " +
               (n ? actual.dump() : "no such node") + ")";
    } else if (kind == "state") {
        std::string path, type, key, op, value;
        in >> std::quoted(path) >> type >> key >> op;
        std::getline(in >> std::ws, value);
        const json* n = FindNode(dump, path);
        json actual;
        if (n)
            for (const auto& c : (*n)["components"]) {
                if (c["type"] != type) continue;
                // The component's own state, else its editor fields (a label's text).
                if (c["state"].contains(key))
                    actual = c["state"][key];
                else if (c.contains("fields") && c["fields"].contains(key))
                    actual = c["fields"][key];
            }
        ok = !actual.is_null() && Compare(actual, op, value);
        what = path + " " + type + "." + key + " " + op + " " + value + " (actual " +
               actual.dump() + ")";
    } else if (kind == "sound" || kind == "no-sound") {
        std::string clip;
        std::getline(in >> std::ws, clip);
        bool found = false;
        for (const auto& s : dump["sounds"])
            found = found || s["clip"] == clip;
        ok = kind == "sound" ? found : !found;
        what = kind + " " + clip;
    } else if (kind == "event") {
        std::string name;
        std::getline(in >> std::ws, name);
        for (const auto& e : dump["events"])
            ok = ok || e["name"] == name;
        what = "event " + name;
    } else if (kind == "log" || kind == "no-log") {
        std::string text;
        std::getline(in >> std::ws, text);
        bool found = false;
        for (const auto& l : dump["logs"])
            found = found || l["text"].get<std::string>().find(text) != std::string::npos;
        ok = kind == "log" ? found : !found;
        what = kind + " " + text;
    } else if (kind == "no-node") {
        std::string path;
        in >> std::quoted(path);
        ok = FindNode(dump, path) == nullptr;
        what = "no-node " + path;
    } else if (kind == "native") {
        std::string call, arg;
        in >> call;
        std::getline(in >> std::ws, arg);
        for (const auto& c : dump["nativePlugin"]) {
            if (c["call"] != call) continue;
            bool has = arg.empty();
            for (const auto& a : c["arguments"])
                has = has || a == arg;
            ok = ok || has;
        }
        what = "native " + call + (arg.empty() ? "" : " " + arg);
    } else if (kind == "scene") {
        std::string name;
        std::getline(in >> std::ws, name);
        ok = dump["scene"] == name;
        what = "scene " + name + " (actual " + dump["scene"].dump() + ")";
    } else if (kind == "sounds-exist") {
        ok = true;
        what = "sounds-exist";
        for (const auto& snd : dump["sounds"]) {
            const std::string clip = snd["clip"].get<std::string>();
            const std::string base = dataDir + "/Resources/" + clip;
            if (!std::ifstream(base + ".ogg") && !std::ifstream(base + ".wav")) {
                ok = false;
                what = "sounds-exist (missing: " + clip + ")";
                break;
            }
        }
    } else if (kind == "objects-inside") {
        std::string room;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        in >> std::quoted(room) >> x0 >> y0 >> x1 >> y1;
        ok = true;
        int count = 0;
        what = "objects-inside " + room;
        for (const auto& n : dump["nodes"]) {
            bool object = false;
            json box;
            for (const auto& c : n["components"]) {
                const json& st = c["state"];
                // Static objects (the palette hung under the camera) are not dragged about.
                if (st.contains("held") && st.contains("iSystem") && st["iSystem"] == room &&
                    !(st.contains("isStatic") && st["isStatic"] == true))
                    object = true;
                if (c["type"] == "BoxCollider2D" && box.is_null() && st.contains("bounds"))
                    box = st["bounds"];
            }
            if (!object || box.is_null()) continue;
            ++count;
            double b[4] = {};
            bool numbers = true;
            for (int i = 0; i < 4; ++i) {
                const json& v = box[i < 2 ? "min" : "max"][i % 2];
                numbers = numbers && v.is_number() && std::isfinite(v.get<double>());
                if (numbers) b[i] = v.get<double>();
            }
            const double bx0 = b[0], by0 = b[1], bx1 = b[2], by1 = b[3];
            if (!numbers || bx0 < x0 - 1e-3 || by0 < y0 - 1e-3 || bx1 > x1 + 1e-3 ||
                by1 > y1 + 1e-3) {
                ok = false;
                what += " (outside: " + n["path"].get<std::string>() + ")";
            }
        }
        what += " [" + std::to_string(count) + " objects]";
        if (count == 0) ok = false;
    } else if (kind == "objects-in-their-rooms") {
        // The rooms: a node with the room component, its box collider's bounds, by name.
        std::map<std::string, json> rooms;
        for (const auto& n : dump["nodes"]) {
            bool room = false;
            json box;
            for (const auto& c : n["components"]) {
                if (c["type"] == "InteractiveSystem") room = true;
                if (c["type"] == "BoxCollider2D" && box.is_null() && c["state"].contains("bounds"))
                    box = c["state"]["bounds"];
            }
            if (room && !box.is_null()) rooms[n["name"].get<std::string>()] = box;
        }
        ok = !rooms.empty();
        int count = 0;
        what = "objects-in-their-rooms";
        for (const auto& n : dump["nodes"]) {
            std::string room;
            json box;
            for (const auto& c : n["components"]) {
                const json& st = c["state"];
                if (st.contains("held") && st.contains("iSystem") && st["iSystem"].is_string() &&
                    !st["iSystem"].get<std::string>().empty() &&
                    !(st.contains("isStatic") && st["isStatic"] == true))
                    room = st["iSystem"].get<std::string>();
                if (c["type"] == "BoxCollider2D" && box.is_null() && st.contains("bounds"))
                    box = st["bounds"];
            }
            if (room.empty() || box.is_null()) continue;
            ++count;
            auto r = rooms.find(room);
            bool inside = r != rooms.end();
            for (int i = 0; inside && i < 4; ++i) {
                const char* side = i < 2 ? "min" : "max";
                const json& v = box[side][i % 2];
                const json& limit = r->second[side][i % 2];
                inside = v.is_number() && limit.is_number() && std::isfinite(v.get<double>()) &&
                         (i < 2 ? v.get<double>() >= limit.get<double>() - 1e-3
                                : v.get<double>() <= limit.get<double>() + 1e-3);
            }
            if (!inside) {
                ok = false;
                what += " (outside " + room + ": " + n["path"].get<std::string>() + ")";
            }
        }
        what +=
            " [" + std::to_string(count) + " objects, " + std::to_string(rooms.size()) + " rooms]";
        if (count == 0) ok = false;
    } else if (kind == "positions-finite") {
        ok = true;
        int count = 0;
        what = "positions-finite";
        for (const auto& n : dump["nodes"]) {
            ++count;
            for (const char* field : {"position", "localPosition"}) {
                bool finite = n.contains(field) && n[field].is_array();
                if (finite)
                    for (const auto& v : n[field])
                        finite = finite && v.is_number() && std::isfinite(v.get<double>());
                if (!finite && ok) {
                    ok = false;
                    what += " (not finite: " + n["path"].get<std::string>() + " " + field + ")";
                }
            }
        }
        what += " [" + std::to_string(count) + " nodes]";
        if (count == 0) ok = false;
    } else if (kind == "view-inside" || kind == "spans-view-width") {
        std::string path;
        in >> std::quoted(path);
        json view, anyView, box;
        for (const auto& n : dump["nodes"])
            for (const auto& c : n["components"]) {
                if (c["type"] == "Camera" && n["activeInHierarchy"] == true) {
                    if (n["tag"] == "MainCamera" && view.is_null()) view = c["state"]["view"];
                    if (anyView.is_null()) anyView = c["state"]["view"];
                }
                if (n["path"] == path && box.is_null() &&
                    (c["type"] == "BoxCollider2D" || c["type"] == "SpriteRenderer") &&
                    c["state"].contains("bounds"))
                    box = c["state"]["bounds"];
            }
        if (view.is_null()) view = anyView;
        if (kind == "view-inside") {
            ok = Inside(view, box);
        } else if (view.is_object() && box.is_object()) {
            // Only across: a band of hills need not reach the top and bottom.
            json across = view;
            across["min"][1] = box["min"][1];
            across["max"][1] = box["max"][1];
            ok = Inside(across, box);
        }
        what = kind + " " + path + " (view " + view.dump() + ", bounds " + box.dump() + ")";
    } else if (kind == "ui-inside") {
        ok = true;
        int count = 0;
        what = "ui-inside";
        const json screen = {{"min", {0, 0}},
                             {"max", {dump["screen"]["width"], dump["screen"]["height"]}}};
        for (const auto& n : dump["nodes"]) {
            if (n["activeInHierarchy"] != true) continue;
            bool control = false;
            json rect;
            for (const auto& c : n["components"]) {
                control = control || c["type"] == "Button" || c["type"] == "Toggle";
                if (c["type"] == "RectTransform") rect = c["state"]["screenRect"];
            }
            if (!control) continue;
            ++count;
            if (!Inside(rect, screen)) {
                ok = false;
                what += " (outside: " + n["path"].get<std::string>() + " " + rect.dump() + ")";
            }
        }
        what += " [" + std::to_string(count) + " controls]";
        if (count == 0) ok = false;
    } else if (kind == "controls-at-least") {
        double px = 0;
        in >> px;
        ok = px > 0;
        int count = 0;
        what = "controls-at-least " + std::to_string(px);
        for (const auto& n : dump["nodes"]) {
            if (n["activeInHierarchy"] != true) continue;
            bool control = false;
            for (const auto& c : n["components"])
                control = control || c["type"] == "Button" || c["type"] == "Toggle";
            if (!control) continue;
            ++count;
            const json r = ScreenRect(&n);
            const json w = RectField(r, "width"), h = RectField(r, "height");
            if (!w.is_number() || !h.is_number() || w.get<double>() < px - 1e-3 ||
                h.get<double>() < px - 1e-3) {
                ok = false;
                what += " (small: " + n["path"].get<std::string>() + " " + r.dump() + ")";
            }
        }
        what += " [" + std::to_string(count) + " controls]";
        if (count == 0) ok = false;
    } else if (kind == "rect") {
        std::string path, field, op, value;
        in >> std::quoted(path) >> field >> op;
        std::getline(in >> std::ws, value);
        const json* n = FindNode(dump, path);
        const json actual = RectField(ScreenRect(n), field);
        ok = Compare(actual, op, value);
        what = "rect " + path + " " + field + " " + op + " " + value + " (actual " +
               (n ? actual.dump() : "no such node") + ")";
    } else if (kind == "apart") {
        std::string a, b;
        in >> std::quoted(a) >> std::quoted(b);
        const json ra = ScreenRect(FindNode(dump, a)), rb = ScreenRect(FindNode(dump, b));
        bool both = ra.is_object() && rb.is_object();
        double v[2][4] = {};
        const char* fields[] = {"left", "right", "bottom", "top"};
        for (int i = 0; both && i < 4; ++i) {
            const json x = RectField(ra, fields[i]), y = RectField(rb, fields[i]);
            both = x.is_number() && y.is_number();
            if (both) v[0][i] = x.get<double>(), v[1][i] = y.get<double>();
        }
        ok = both && (v[0][1] <= v[1][0] + 1e-3 || v[1][1] <= v[0][0] + 1e-3 ||
                      v[0][3] <= v[1][2] + 1e-3 || v[1][3] <= v[0][2] + 1e-3);
        what = "apart " + a + " " + ra.dump() + " / " + b + " " + rb.dump();
    } else if (kind == "dump") {
        std::string key, op, value;
        in >> key >> op;
        std::getline(in >> std::ws, value);
        const json actual = dump.contains(key) ? dump[key] : json();
        ok = Compare(actual, op, value);
        what = "dump " + key + " " + op + " " + value + " (actual " + actual.dump() + ")";
    } else if (kind == "no-errors") {
        ok = true;
        for (const auto& l : dump["logs"])
            if (l["level"] == "error") {
                ok = false;
                what = "no-errors (found: " + l["text"].get<std::string>() + ")";
                break;
            }
        if (ok) what = "no-errors";
    } else {
        known = false;
    }
    return ok;
}

}  // namespace

int Run(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: scenario_check DUMP SCRIPT [DATA_DIR]\n";
        return 2;
    }
    const std::string dataDir = argc == 4 ? argv[3] : "data";
    std::ifstream df(argv[1]);
    json dump = json::parse(df, nullptr, false);
    if (dump.is_discarded()) {
        std::cerr << "dump is not JSON\n";
        return 1;
    }
    // Dumps written during the run lie next to the final one.
    const std::string dumpPath = argv[1];
    const auto slash = dumpPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : dumpPath.substr(0, slash + 1);
    std::map<std::string, json> moments;
    std::ifstream sf(argv[2]);
    std::string line;
    int failures = 0, checks = 0, lineNo = 0;
    while (std::getline(sf, line)) {
        ++lineNo;
        auto at = line.find("# expect ");
        if (at == std::string::npos) continue;
        std::istringstream in(line.substr(at + 9));
        std::string kind;
        in >> kind;
        std::string what;
        bool known = true;
        const json* against = &dump;
        if (kind == "at") {
            std::string file;
            in >> std::quoted(file) >> kind;
            auto& loaded = moments[file];
            if (loaded.is_null()) {
                std::ifstream mf(folder + file);
                loaded = json::parse(mf, nullptr, false);
            }
            if (loaded.is_discarded()) {
                std::cerr << "line " << lineNo << ": no dump " << file << " from this run\n";
                return 1;
            }
            against = &loaded;
            what = "at " + file + ": ";
        }
        std::string detail;
        const bool ok = Check(*against, kind, in, dataDir, detail, known);
        what += detail;
        if (!known) {
            std::cerr << "line " << lineNo << ": unknown expectation '" << kind << "'\n";
            return 2;
        }
        ++checks;
        std::cout << (ok ? "ok   " : "FAIL ") << what << "\n";
        if (!ok) ++failures;
    }
    std::cout << checks - failures << " passed, " << failures << " failed\n";
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    // A dump of an unexpected shape is a failed check, never an abort.
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::cout << "FAIL the dump does not have the expected shape: " << e.what() << "\n";
        return 1;
    }
}
