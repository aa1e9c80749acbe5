#include "engine/content/FileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>

#include "engine/content/Resources.h"
#include "engine/core/Suggest.h"
#include "engine/scene/Reflect.h"

namespace engine::content {

using nlohmann::json;

namespace {

// "line L, column C" of the byte at `offset`, both counted from 1.
std::string LineColumn(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    offset = std::min(offset, text.size());
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where the first '[' or '{' deeper than `limit` opens (strings skipped), found without recursion
// before the parser and everything after it have to go that deep; npos when there is none.
std::size_t TooDeepAt(std::string_view text, int limit) {
    // With a limit of 2, the text "[[[" gives 2, the index of the third bracket. The depth is an
    // ordinary counter, so hostile nesting costs no stack here.
    int depth = 0;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // An escaped quote does not end the string. Without the flag, the bracket in "a\"["
            // would be counted as structure.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return i;
        } else if (c == ']' || c == '}') {
            // A stray closer can take the depth below zero. The parser stops at that byte, so a
            // wrong count after it does not matter.
            --depth;
        }
    }
    return std::string_view::npos;
}

// Where the key with document-order number `index` (from 0, over every object) starts. Only asked for
// keys the parser has already read, so the text up to there is well-formed.
std::size_t KeyAt(std::string_view text, std::size_t index) {
    // A string is a key when a colon follows it, with or without white space between. In
    // {"a":"x","b":1}, index 1 passes over "a", ignores the value "x" because a comma follows, and
    // returns 9, where "b" opens. The inner loop steps over escaped characters to find the closing
    // quote.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        const std::size_t start = i;
        for (++i; i < text.size() && text[i] != '"'; ++i)
            if (text[i] == '\\') ++i;
        std::size_t next = i + 1;
        while (next < text.size() &&
               (text[next] == ' ' || text[next] == '\t' || text[next] == '\n' || text[next] == '\r'))
            ++next;
        if (next < text.size() && text[next] == ':' && index-- == 0) return start;
    }
    return text.size();
}

// Builds the document as the parser reads it, refusing a key that an object already has: the library
// would keep the last one, hiding an author's slip. The parser hands its own faults here as values.
class DocumentBuilder {
public:
    json root;

    struct Fault {
        std::size_t position = 0;  // bytes read when it was found
        std::string token;
        std::string what;
        int id = 0;
    };
    std::optional<Fault> fault;
    std::optional<std::size_t> duplicate_key;  // document-order number of the repeated key
    std::string duplicate_pointer;

    // Returning false from a handler stops the parser. Put gives the address of the stored value,
    // so these handlers let it go on.
    bool null() { return Put(nullptr) != nullptr; }
    bool boolean(bool v) { return Put(v) != nullptr; }
    bool number_integer(json::number_integer_t v) { return Put(v) != nullptr; }
    bool number_unsigned(json::number_unsigned_t v) { return Put(v) != nullptr; }
    bool number_float(json::number_float_t v, const json::string_t&) { return Put(v) != nullptr; }
    bool string(json::string_t& v) { return Put(std::move(v)) != nullptr; }
    bool binary(json::binary_t&) { return false; }  // JSON text has no binary values
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(json::string_t& k) {
        // Counted before the duplicate test, so that the repeated key has a number of its own,
        // matching the count KeyAt makes from 0.
        const std::size_t number = keys_++;
        Level& top = open_.back();
        top.key = k;
        if (top.value->contains(k)) {
            duplicate_key = number;
            // An open container is already stored in its parent, so an array's size minus one is
            // the index of the element being read. For {"objects":[{"name":"A","name":"B"}]} the
            // pointer is /objects/0/name and the key number is 2.
            for (const Level& l : open_)
                duplicate_pointer += l.value->is_object() ? ReadContext::PointerStep(l.key)
                                                          : "/" + std::to_string(l.value->size() - 1);
            return false;
        }
        // This inserts a null under the key and keeps its address; the next Put overwrites it with
        // the value.
        slot_ = &(*top.value)[k];
        return true;
    }

    bool parse_error(std::size_t position, const std::string& last_token, const json::exception& e) {
        fault = Fault{position, last_token, e.what(), e.id};
        return false;
    }

private:
    // `value` points into the tree under `root`. Appending to an array may move its elements, but
    // Put appends only to the innermost open container, whose own elements are closed by then, so
    // no pointer in `open_` is left dangling. Adding to an outer container while an inner one is
    // open would break this.
    struct Level {
        json* value;
        std::string key;  // for an object, the key being read
    };

    // With nothing open the value is the document itself; in an array it goes to the end; in an
    // object it goes to the slot that key() has just prepared.
    json* Put(json&& v) {
        if (open_.empty()) {
            root = std::move(v);
            return &root;
        }
        json& top = *open_.back().value;
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }
    // The container is stored empty and then filled in place through its address, so Close has
    // nothing to copy back.
    bool Open(json&& container) {
        json* at = Put(std::move(container));
        open_.push_back({at, {}});
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    std::vector<Level> open_;
    json* slot_ = nullptr;
    std::size_t keys_ = 0;
};

bool HasElements(const json& v) {
    return (v.is_array() || v.is_object()) && !v.empty();
}

// Takes a document apart from its leaves up, one value at a time, without asking for memory (`path`
// has room for the deepest nesting a parsed file has). The library's destructor first moves a
// container's elements aside into a vector as large as the container, and when memory has just run
// out that allocation throws out of a destructor, which ends the process.
void Dismantle(json& root, std::vector<json*>& path) {
    path.clear();
    path.push_back(&root);
    while (!path.empty()) {
        json& top = *path.back();
        json* inner = nullptr;
        if (top.is_array() && !top.empty()) {
            auto& elements = top.get_ref<json::array_t&>();
            if (!HasElements(elements.back())) {
                elements.pop_back();
                continue;
            }
            inner = &elements.back();
        } else if (top.is_object() && !top.empty()) {
            auto& members = top.get_ref<json::object_t&>();
            const auto last = std::prev(members.end());
            if (!HasElements(last->second)) {
                members.erase(last);
                continue;
            }
            inner = &last->second;
        }
        if (inner)
            path.push_back(inner);
        else
            path.pop_back();
    }
}

}  // namespace

std::optional<std::string> NestedDeeperThan(std::string_view text, int limit) {
    const std::size_t at = TooDeepAt(text, limit);
    if (at == std::string_view::npos) return std::nullopt;
    return LineColumn(text, at);
}

Expected<json> ParseJson(std::string_view text, const std::string& origin) {
    // The library's lexer takes a NUL for the end of the text and would quietly drop what follows.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        return MakeError(origin + ": " + LineColumn(text, nul) + ": bad JSON: a NUL byte");
    if (const std::size_t at = TooDeepAt(text, kMaxNesting); at != std::string_view::npos)
        return MakeError(origin + ": " + LineColumn(text, at) + ": nested more than " +
                         std::to_string(kMaxNesting) + " levels deep");
    DocumentBuilder doc;
    std::vector<json*> teardown;
    teardown.reserve(kMaxNesting + 2);  // before memory can run out
    bool parsed = false;
    try {
        parsed = json::sax_parse(text.begin(), text.end(), &doc);
    } catch (const json::exception& e) {
        return MakeError(origin + ": bad JSON: " + e.what());
    } catch (const std::bad_alloc&) {
        // Not a fault of the file: the program that asked for it says so, once the part read is gone.
        Dismantle(doc.root, teardown);
        throw;
    }
    if (parsed) return std::move(doc.root);
    if (doc.duplicate_key) {
        return MakeError(origin + ": " + LineColumn(text, KeyAt(text, *doc.duplicate_key)) + ": " +
                         doc.duplicate_pointer + ": a key appears twice in one object");
    }
    if (!doc.fault) return MakeError(origin + ": bad JSON");
    const DocumentBuilder::Fault& f = *doc.fault;
    if (f.id == 406) {
        // A number too large for a double: point at where it starts, not where the parser stopped.
        const std::size_t start = f.position >= f.token.size() ? f.position - f.token.size() : 0;
        return MakeError(origin + ": " + LineColumn(text, start) + ": bad JSON: the number " + f.token +
                         " is too large");
    }
    // The parser has read the offending character when it reports.
    std::string what = f.what;
    if (auto p = what.find("syntax error"); p != std::string::npos)
        what = what.substr(p);
    else if (auto q = what.find("] "); q != std::string::npos)
        what = what.substr(q + 2);
    return MakeError(origin + ": " + LineColumn(text, f.position > 0 ? f.position - 1 : 0) +
                     ": bad JSON: " + what);
}

Expected<std::string> ReadFileHead(const std::filesystem::path& file, std::uint64_t count,
                                   std::uint64_t max_bytes, std::uint64_t* size, bool* missing) {
    if (missing) *missing = true;
    // Only plain files: a folder, a device or a pipe would read as nothing or never end. O_NONBLOCK
    // keeps the open of a FIFO from waiting for a writer; it is cleared once the file is known plain.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return MakeError(file.string() + ": cannot be read");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return MakeError(file.string() + ": cannot be read");
    }
    if (missing) *missing = false;
    const auto file_size = static_cast<std::uint64_t>(st.st_size);
    if (size) *size = file_size;
    const auto fail = [&](const std::string& why) {
        ::close(fd);
        return MakeError(file.string() + ": " + why);
    };
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return fail(std::string("read failed (") + std::strerror(errno) + ")");
    // Measured before a byte is held: the size decides whether the file is read at all.
    if (file_size > max_bytes)
        return fail("too large (" + std::to_string(file_size) + " bytes; at most " +
                    std::to_string(max_bytes) + " bytes)");
    std::string text(static_cast<std::size_t>(std::min(count, file_size)), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::string("read failed (") + std::strerror(errno) + ")");
        if (n == 0) break;  // it shrank while it was read
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(done);
    return text;
}

Expected<std::string> ReadTextFile(const std::filesystem::path& file, std::uint64_t max_bytes,
                                   bool* missing) {
    return ReadFileHead(file, max_bytes, max_bytes, nullptr, missing);
}

std::string Shortened(std::string_view value) {
    if (value.size() <= kQuotedValueBytes) return std::string(value);
    std::size_t cut = kQuotedValueBytes;
    // Back to the start of the character the cut would split (continuation bytes are 10xxxxxx).
    for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80; ++i)
        --cut;
    return std::string(value.substr(0, cut)) + "...";
}

std::string Quoted(std::string_view value) {
    if (value.size() <= kQuotedValueBytes) return "\"" + std::string(value) + "\"";
    return "\"" + Shortened(value) + "\" (" + std::to_string(value.size()) + " bytes)";
}

bool IsContentPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The comparison includes the end of the text so that a trailing slash yields one more, empty
    // part: "Town/" is refused. After a normal last part, `start` is one past the size and the
    // loop ends.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

Status CheckInside(const std::filesystem::path& folder, std::string_view relative) {
    namespace fs = std::filesystem;
    // Only a link on the way can lead out (the path has no ".." parts), so the parts are looked at
    // first and the whole path resolved only when one of them is a link.
    std::error_code ec;
    fs::path at = folder;
    bool link = false;
    for (std::size_t start = 0; start <= relative.size() && !link;) {
        const std::size_t slash = std::min(relative.find('/', start), relative.size());
        at /= std::string(relative.substr(start, slash - start));
        const fs::file_status st = fs::symlink_status(at, ec);
        // A missing part ends the walk without an error; whether the file exists is for the code
        // that opens it to find out.
        if (ec || !fs::exists(st)) return {};
        link = fs::is_symlink(st);
        start = slash + 1;
    }
    if (!link) return {};
    const fs::path file = folder / std::string(relative);
    // Both paths are resolved, so a content folder that is itself reached through a link still
    // compares equal with the start of the file's path.
    fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return MakeError(folder.string() + ": cannot be resolved (" + ec.message() + ")");
    const fs::path real = fs::weakly_canonical(file, ec);
    if (ec) return MakeError(file.string() + ": cannot be resolved (" + ec.message() + ")");
    // A folder written with a trailing slash may end in an empty part, which would match nothing
    // in the file's path.
    if (!base.has_filename()) base = base.parent_path();
    auto b = base.begin();
    // Compared part by part, not as text: with the base /data/Scenes, the file
    // /data/Scenes2/a.json shares the text prefix but differs at the second name.
    for (auto r = real.begin(); b != base.end(); ++b, ++r) {
        if (r == real.end() || *r != *b) break;
    }
    if (b != base.end()) return MakeError(file.string() + ": leads outside " + folder.string());
    return {};
}

// The location is saved as text because the scopes have moved on by the time ResolveReferences
// calls `bind`. Whatever `bind` points at has to stay in place until then.
void FileReader::DeferObjectRef(std::string path, std::string location,
                                std::function<Status(SceneObject&)> bind) {
    deferred_.push_back({std::move(path), std::move(location), std::move(bind)});
}

void FileReader::NoteFailedLoad(const std::string& message, LoadFault kind) {
    failed_load_ = FailedLoad{message, Location(), kind};
}

// Counts the steps of the current location: /objects/0/template gives 3, and the document itself,
// "/", gives 0.
int FileReader::Depth() const {
    const std::string at = Location();
    return at == "/" ? 0 : static_cast<int>(std::count(at.begin(), at.end(), '/'));
}

Expected<Asset*> FileReader::LoadAsset(std::string_view path) {
    LoadFault kind = LoadFault::Reference;
    auto a = Resources::LoadAsset(path, kind, Depth());
    if (!a) NoteFailedLoad(a.message(), kind);
    return a;
}

Expected<const SceneObject*> FileReader::LoadTemplate(std::string_view path) {
    LoadFault kind = LoadFault::Reference;
    auto t = Resources::LoadTemplate(path, kind, Depth());
    if (!t) NoteFailedLoad(t.message(), kind);
    return t;
}

Status FileReader::ReferToTemplate(std::string_view path, const SceneObject*& out) {
    LoadFault kind = LoadFault::Reference;
    Status st = Resources::ReferToTemplate(path, out, kind, Depth());
    if (!st) NoteFailedLoad(st.message(), kind);
    return st;
}

Error FileReader::InFile(const Status& status) const {
    // The remembered load is used only when this status is exactly that failure, in the form
    // "location: message"; any other fault gets this file's name in front. A change to the format
    // Fail writes has to be made here too, or failed loads would lose their "used by" ending.
    if (failed_load_ && failed_load_->kind != LoadFault::Reference &&
        status.message() == failed_load_->location + ": " + failed_load_->message) {
        // A chain already names every file on it; the file that started it adds where it did.
        if (failed_load_->kind == LoadFault::Chain && resource_) return MakeError(failed_load_->message);
        return MakeError(failed_load_->message + "; used by " + origin_ + " at " + failed_load_->location);
    }
    return MakeError(origin_ + ": " + status.message());
}

Status FileReader::RefuseReferences() const {
    if (!deferred_.empty())
        return MakeError(deferred_.front().location + ": a data asset cannot refer to scene objects");
    return {};
}

namespace {
// An object's path in a content file starts at the top level and names each object on the way:
// "/Guard/Greeting". The lookup itself would also take "Guard//Greeting/"; one way of writing keeps
// files greppable and comparable.
bool IsObjectPath(std::string_view path) {
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
    return path.find("//") == std::string_view::npos;
}

void ConsiderPaths(const SceneObject& o, const std::string& parent, NameSuggester& near) {
    const std::string path = parent + "/" + o.name();
    near.Consider(path);
    for (const auto& c : o.children())
        ConsiderPaths(*c, path, near);
}

// The path of the object nearest the one a reference names, for its refusal.
std::string NearestObject(const Scene& scene, std::string_view path) {
    NameSuggester near(path, PathSuggestionLimit(path));
    for (const auto& r : scene.roots())
        ConsiderPaths(*r, "", near);
    return near.Hint();
}
}  // namespace

Status FileReader::ResolveReferences(Scene& scene) {
    if (!objects_allowed_) return RefuseReferences();
    for (Deferred& d : deferred_) {
        if (!IsObjectPath(d.path))
            return MakeError(d.location + ": " + Quoted(d.path) +
                             " is not an object path (written from the top level: \"/Name/Child\")");
        SceneObject* target = scene.Find(d.path);
        if (!target)
            return MakeError(d.location + ": no object at " + Quoted(d.path) + NearestObject(scene, d.path));
        if (Status st = d.bind(*target); !st) return MakeError(d.location + ": " + st.message());
    }
    deferred_.clear();
    return {};
}

Status FileReader::ReadFields(const TypeInfo& type, void* object, const json& j, std::string_view skip) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == skip || (type.kind == TypeKind::Component && it.key() == "enabled")) continue;
        Scope s(*this, it.key());
        const FieldInfo* f = type.FindField(it.key());
        if (!f) {
            const auto extra = type.kind == TypeKind::Component
                                   ? std::initializer_list<std::string_view>{"enabled"}
                                   : std::initializer_list<std::string_view>{};
            return Fail(type.name + " has no field " + Quoted(it.key()) +
                        reflect::NearestField(type, it.key(), extra));
        }
        if (Status st = f->read(object, it.value(), *this); !st) return st;
    }
    return {};
}

Status FileReader::ReadComponent(const json& j, SceneObject& object) {
    if (!j.is_object()) return Fail("expected a component object, got " + reflect::JsonKind(j));
    if (!j.contains("$type") || !j["$type"].is_string()) {
        Scope s(*this, "$type");
        return Fail("a component needs its type's name");
    }
    const std::string& name = j["$type"].get_ref<const std::string&>();
    const TypeInfo* type = Types::Find(name);
    if (!type || type->kind != TypeKind::Component) {
        Scope s(*this, "$type");
        return Fail("unknown component type " + Quoted(name) +
                    reflect::NearestType(name, reflect::Creatable::Component));
    }
    if (name == "Transform") {
        Scope s(*this, "$type");
        return Fail("the transform is given by the object's position, rotation and scale");
    }
    if (!type->create_component) {
        Scope s(*this, "$type");
        return Fail("component type " + Quoted(name) + " cannot be created (it is abstract)");
    }
    Component& c = object.AddComponent(type->CreateComponent());
    if (j.contains("enabled")) {
        Scope s(*this, "enabled");
        bool enabled = true;
        if (Status st = reflect::Read(enabled, j["enabled"], *this); !st) return st;
        c.SetEnabled(enabled);
    }
    return ReadFields(*type, static_cast<void*>(&c), j, "$type");
}

namespace {
// Counts the object itself: null gives 0 and a top-level object 1. Passed a parent, it gives the
// number of levels above the new object.
int ObjectDepth(const SceneObject* o) {
    int depth = 0;
    for (; o; o = o->parent())
        ++depth;
    return depth;
}
int Height(const SceneObject& o) {
    int below = 0;
    for (const auto& c : o.children())
        below = std::max(below, Height(*c));
    return below + 1;
}
}  // namespace

Status FileReader::BuildObject(const json& j, Scene& scene, SceneObject* parent) {
    if (!j.is_object()) return Fail("expected an object, got " + reflect::JsonKind(j));
    static constexpr std::string_view kKeys[] = {"name",     "active", "tag",        "layer",    "position",
                                                 "rotation", "scale",  "components", "children", "template"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (std::find(std::begin(kKeys), std::end(kKeys), it.key()) == std::end(kKeys)) {
            Scope s(*this, it.key());
            return Fail("an object has no field " + Quoted(it.key()) + DidYouMean(it.key(), kKeys));
        }
    }

    SceneObject* object = nullptr;
    const int depth = ObjectDepth(parent);
    if (j.contains("template")) {
        Scope s(*this, "template");
        if (!j["template"].is_string()) return Fail("expected a template's resource path");
        auto t = LoadTemplate(j["template"].get_ref<const std::string&>());
        if (!t) return Fail(t.message());
        if (depth + Height(**t) > kMaxObjectDepth)
            return Fail("objects nested more than " + std::to_string(kMaxObjectDepth) +
                        " levels deep, counting the objects of the templates copied");
        object = &scene.Instantiate(**t, parent);
    } else {
        if (depth + 1 > kMaxObjectDepth)
            return Fail("objects nested more than " + std::to_string(kMaxObjectDepth) +
                        " levels deep, counting the objects of the templates copied");
        object = &scene.CreateObject("Object", parent);
    }

    if (j.contains("name")) {
        Scope s(*this, "name");
        std::string name;
        if (Status st = reflect::Read(name, j["name"], *this); !st) return st;
        if (name.empty() || name.find('/') != std::string::npos)
            return Fail("a name is not empty and has no '/'");
        object->SetName(std::move(name));
    }
    if (j.contains("tag")) {
        Scope s(*this, "tag");
        std::string tag;
        if (Status st = reflect::Read(tag, j["tag"], *this); !st) return st;
        object->SetTag(std::move(tag));
    }
    if (j.contains("layer")) {
        Scope s(*this, "layer");
        int layer = 0;
        if (Status st = reflect::Read(layer, j["layer"], *this); !st) return st;
        if (layer < 0 || layer > 31) return Fail("a layer is 0 to 31");
        object->SetLayer(layer);
    }
    if (j.contains("active")) {
        Scope s(*this, "active");
        bool active = true;
        if (Status st = reflect::Read(active, j["active"], *this); !st) return st;
        object->SetActive(active);
    }
    Transform& t = object->transform();
    if (j.contains("position")) {
        Scope s(*this, "position");
        auto value = t.local_position();
        if (Status st = reflect::Read(value, j["position"], *this); !st) return st;
        t.SetLocalPosition(value);
    }
    if (j.contains("rotation")) {
        Scope s(*this, "rotation");
        auto value = t.local_rotation();
        if (Status st = reflect::Read(value, j["rotation"], *this); !st) return st;
        t.SetLocalRotation(value);
    }
    if (j.contains("scale")) {
        Scope s(*this, "scale");
        auto value = t.local_scale();
        if (Status st = reflect::Read(value, j["scale"], *this); !st) return st;
        t.SetLocalScale(value);
    }
    if (j.contains("components")) {
        Scope s(*this, "components");
        const json& list = j["components"];
        if (!list.is_array()) return Fail("expected an array of components");
        for (std::size_t i = 0; i < list.size(); ++i) {
            Scope si(*this, i);
            if (Status st = ReadComponent(list[i], *object); !st) return st;
        }
    }
    if (j.contains("children")) {
        Scope s(*this, "children");
        const json& list = j["children"];
        if (!list.is_array()) return Fail("expected an array of objects");
        for (std::size_t i = 0; i < list.size(); ++i) {
            Scope si(*this, i);
            if (Status st = BuildObject(list[i], scene, object); !st) return st;
        }
    }
    return {};
}

}  // namespace engine::content
