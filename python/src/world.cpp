// quor.World: a QuorWorld held by Python, its bodies seen as read-only numpy
// views of the world's own memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/stl/filesystem.h>

#include "arrays.hpp"
#include "bindings.hpp"
#include "quor/snapshot.hpp"
#include "quor/world.hpp"

namespace quor::python {
namespace {

// The world and what Python needs to use it safely: how many numpy views of
// its bodies are alive (adding a body may move them, so it waits until they
// are gone, as bytearray does), and what runs on it without the GIL (a step
// or a save), if anything.
struct World {
  // Held by value. Every numpy view made by bodyField points into this world's body storage.
  QuorWorld world;
  // Raised once per array made by bodyField and lowered by that array's capsule when numpy frees
  // it. checkGrowable refuses to add bodies while it is above 0.
  int views = 0;
  const char* busy = nullptr;  // "stepped" or "saved" while that runs

  // Changes, and reads of what a step replaces, wait until nothing runs on
  // another thread.
  void checkIdle() const {
    // Always called with the GIL held. Busy sets the mark before a step or save drops the GIL, so
    // another Python thread that gets the GIL meanwhile sees the mark and raises RuntimeError
    // instead of racing the running work.
    if (busy != nullptr) throw std::runtime_error(std::string("the world is being ") + busy + " on another thread");
  }
  void checkGrowable() const {
    checkIdle();
    // For example, with positions and masses views both alive, views is 2 and the message begins
    // "2 numpy view(s)".
    if (views > 0) {
      throw py::buffer_error(std::to_string(views) +
                             " numpy view(s) of this world's bodies are alive (positions, velocities, masses); "
                             "adding bodies may move them: delete the views first, or copy them");
    }
  }
  // The library's panic for an id it did not hand out, as an IndexError.
  BodyId id(std::int64_t id) const {
    // Negative ids are rejected first, so the cast to unsigned only ever sees non-negative values.
    // In a world of 3 bodies, ids 0 to 2 pass, while 3 and -1 raise IndexError.
    if (id < 0 || static_cast<std::uint64_t>(id) >= world.size()) {
      throw py::index_error("unknown body id " + std::to_string(id) + ": the world holds " +
                            std::to_string(world.size()) + " bodies");
    }
    // The cast fits because addBodies keeps size() at most 4294967295, and any id that passes is
    // below size().
    return BodyId{static_cast<std::uint32_t>(id)};
  }
};

// The kind string picks the constructor. Dynamic and kinematic bodies share init with position,
// velocity and mass; a kinematic body only has body_type changed afterwards.
QuorBody makeBody(const std::string& kind, HomVec4 position, HomVec4 velocity, double mass) {
  if (kind == "dynamic" || kind == "kinematic") {
    QuorBody body = QuorBody::init(position, velocity, mass);
    if (kind == "kinematic") body.body_type = QuorBody::BodyType::kinematic;
    return body;
  }
  if (kind == "static") {
    // static_ takes the position alone, so the given velocity is dropped. The mass is then set by
    // hand, which is why a static body keeps it.
    QuorBody body = QuorBody::static_(position);
    body.mass = mass;
    return body;
  }
  // Any other string raises ValueError; the match is exact, so "Dynamic" also raises.
  throw py::value_error("kind '" + kind + "': expected 'dynamic', 'static' or 'kinematic'");
}

// Marks the world busy, in the GIL, for as long as it lives; released or
// not, the mark goes with it, also when the work throws.
class Busy {
 public:
  // If another Busy holds the mark, checkIdle throws before it is overwritten. A constructor that
  // throws never runs the destructor, so the other thread's mark stays in place.
  Busy(World& w, const char* what) : w_(w) {
    w_.checkIdle();
    w_.busy = what;
  }
  // In step and save, Busy is declared before the GIL release. The release is therefore destroyed
  // first, and the mark is cleared only once the GIL is held again.
  ~Busy() { w_.busy = nullptr; }
  // Copies are forbidden because each copy's destructor would clear the mark, possibly while the
  // work is still running.
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  World& w_;
};

// The arguments of add_bodies, broadcast (velocities zero when None).
Broadcast bodyArguments(py::handle positions, py::handle velocities, py::handle masses) {
  // The array is created uninitialised, so it is zeroed by hand. As one (4,) vector it broadcasts
  // as a zero velocity for every position.
  py::array_t<double> zero(4);
  std::fill_n(zero.mutable_data(), 4, 0.0);
  // The order fixes the indices addBodies reads: vectors(0) holds positions, vectors(1) velocities
  // and scalars(2) masses.
  return {{positions, "positions", Shape::vector4},
          {velocities.is_none() ? zero : velocities, "velocities", Shape::vector4},
          {masses, "masses", Shape::scalar}};
}

// Adds the bodies args describe, their ids to `ids`, in C order.
void addBodies(World& w, const Broadcast& args, const std::string& kind, bool attracts, std::int64_t* ids) {
  // Checked before anything is added, so a refused call leaves the world unchanged.
  w.checkGrowable();
  // The limit is written as a subtraction so that no sum can overflow. With 4294967290 bodies
  // held, 5 more pass (5 > 5 is false) and 6 raise.
  if (args.size() > std::numeric_limits<std::uint32_t>::max() - w.world.size()) {
    throw py::value_error("a world holds at most 4294967295 bodies");
  }
  // Bodies are added in broadcast C order and ids[i] gets the i-th id. The kind is checked by
  // makeBody inside this loop, so with zero bodies no kind is checked at all.
  for (std::size_t i = 0; i < args.size(); ++i) {
    ids[i] = w.world.add(makeBody(kind, args.vectors(0)[i], args.vectors(1)[i], args.scalars(2)[i]), attracts).index;
  }
}

// A read-only array over one field of every body: `columns` doubles (0 for a
// single value) at `offset` in each QuorBody. It keeps the World alive, and
// the World counts it until it is freed.
py::array bodyField(py::object self, std::size_t offset, py::ssize_t columns) {
  // A reference to the C++ World inside the Python object self.
  World& w = self.cast<World&>();
  // The span's pointer stays valid only while the storage does not move. checkGrowable prevents
  // that move while views is above 0.
  const std::span<const QuorBody> bodies = w.world.bodies();
  const auto n = static_cast<py::ssize_t>(bodies.size());
  // A heap-held strong reference keeps the Python World, and so its bodies, alive for as long as
  // the array's base capsule lives. The capsule's destructor receives only this pointer.
  auto* owner = new py::object(std::move(self));
  ++w.views;
  // Runs when numpy frees the last array sharing this base. The count is lowered before the
  // reference is dropped, so the World still exists when its count is touched.
  const py::capsule base(owner, [](void* p) {
    auto* world = static_cast<py::object*>(p);
    --world->cast<World&>().views;
    delete world;
  });
  // An empty world has no memory to point into.
  const char* data = n == 0 ? nullptr : reinterpret_cast<const char*>(bodies.data()) + offset;
  // Each row advances by a whole QuorBody, skipping the other fields, while the columns of a row
  // are adjacent doubles. For example, positions has shape (N, 4), strides (sizeof(QuorBody), 8),
  // and starts at offsetof(QuorBody, position) in body 0.
  constexpr auto stride = static_cast<py::ssize_t>(sizeof(QuorBody));
  py::array view = columns == 0 ? py::array(py::dtype::of<double>(), {n}, {stride}, data, base)
                                : py::array(py::dtype::of<double>(), {n, columns},
                                            {stride, static_cast<py::ssize_t>(sizeof(double))}, data, base);
  // The writeable flag is cleared directly on the numpy array object, so Python cannot write into
  // the bodies through this view.
  py::detail::array_proxy(view.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return view;
}

// quor.SnapshotError, a ValueError: what the library found wrong with a
// snapshot or its file.
struct SnapshotFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs a save or load without the GIL; its error, named after `what` (the
// file, or "bytes"), becomes a SnapshotFailure.
template <class F>
void snapshotCall(const std::string& what, F f) {
  // Assigned by f. The release scope closes before the check, so SnapshotFailure is thrown with
  // the GIL held again.
  SnapshotError error;
  {
    // f runs without the GIL, so the work it does must not touch Python objects.
    py::gil_scoped_release release;
    error = f();
  }
  // The message is the file path (or "bytes"), a colon and a space, then the library's message.
  if (!error.ok()) throw SnapshotFailure(what + ": " + error.message());
}

// A new world (on one thread) with the state load puts into it.
template <class F>
World loaded(const std::string& what, F load) {
  // A fresh World has views at 0 and no busy mark. Being local, no other thread can reach it while
  // the load runs without the GIL.
  World w;
  snapshotCall(what, [&] { return load(w.world); });
  return w;
}

// The GIL is held throughout, so no Python call can start a step while this serialises. checkIdle
// covers a step or save already running without the GIL.
py::bytes snapshotBytes(const World& w) {
  w.checkIdle();
  const std::vector<std::uint8_t> bytes = saveSnapshot(w.world);
  // The bytes are copied into a new Python bytes object, and the vector is freed on return.
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

World fromBytes(const py::buffer& data) {
  // A read-only request. info lives until the load inside loaded has returned, so the exporter
  // keeps the memory that the span points into.
  const py::buffer_info info = data.request();
  // Strides of any sign or step but the plain one would read other bytes,
  // or bytes before or past the buffer.
  if (PyBuffer_IsContiguous(info.view(), 'C') == 0) throw py::value_error("data: expected contiguous bytes");
  // The length is in bytes: element count times itemsize. For example, an array of 3 float64
  // values gives 24 bytes.
  const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(info.ptr),
                                            static_cast<std::size_t>(info.size * info.itemsize));
  return loaded("bytes", [&](QuorWorld& into) { return loadSnapshot(bytes, into); });
}

}  // namespace

void bindWorld(py::module_& m) {
  // Registers SnapshotError as a subclass of ValueError. From then on, any SnapshotFailure thrown
  // through these bindings reaches Python as SnapshotError with its message.
  py::register_exception<SnapshotFailure>(m, "SnapshotError", PyExc_ValueError);
  py::class_<World>(m, "World", R"(Bodies of every kind on S³, stepped together.

Each step pulls every dynamic, active body towards the attractors (gravity
with constant G), adds damping, advances it by one Runge–Kutta step and then
finds the pairs closer than contact_threshold. Results are the C++ library's,
bit for bit, whatever the number of threads. Ids are 0, 1, 2, ... in the
order of adding.)")
      .def(py::init([](double G, double damping, double contact_threshold) {
             // Only these three settings are given; everything else keeps QuorWorld's own default.
             return World{QuorWorld({.G = G, .damping = damping, .contact_threshold = contact_threshold})};
           }),
           py::kw_only(), py::arg("G") = 1.0, py::arg("damping") = 0.0, py::arg("contact_threshold") = 0.0,
           "An empty world with these settings, stepped on one thread.")
      .def(
          "add_bodies",
          [](World& w, py::handle positions, py::handle velocities, py::handle masses, const std::string& kind,
             bool attracts) {
            // The broadcast shape becomes the ids' shape. For example, positions of shape (2, 3,
            // 4) with masses 1.0 give ids of shape (2, 3).
            const Broadcast args = bodyArguments(positions, velocities, masses);
            py::array_t<std::int64_t> ids(args.shape());
            // ids was just allocated, so it is contiguous and can be written in C order through
            // its raw pointer.
            addBodies(w, args, kind, attracts, ids.mutable_data());
            return ids;
          },
          py::arg("positions"), py::arg("velocities") = py::none(), py::arg("masses") = 1.0, py::kw_only(),
          py::arg("kind") = "dynamic", py::arg("attracts") = false,
          R"(Adds one body per position and returns their ids.

positions: array of shape (..., 4), normalised onto S³ (a norm below 1e-15
becomes (0, 0, 0, 1)). velocities: (..., 4), zero when None. masses: (...) or
a number. All broadcast; the ids come back in that shape, in C order.
kind: 'dynamic' (moved by forces), 'static' (never moves; velocity ignored,
mass kept) or 'kinematic' (moved only by the caller). attracts: whether their
masses pull the other bodies.
Raises BufferError while views of the bodies (positions, velocities, masses)
are alive: adding may move the bodies' memory.)")
      .def(
          "add_body",
          [](World& w, py::handle position, py::handle velocity, double mass, const std::string& kind, bool attracts) {
            // The mass is wrapped as a Python float so that it broadcasts as a scalar.
            const Broadcast args = bodyArguments(position, velocity, py::float_(mass));
            // Any leading dimension, such as a position of shape (1, 4), gives a non-empty shape
            // and is refused. Only single vectors reach addBodies, which fills the single id.
            if (!args.shape().empty()) throw py::value_error("position, velocity: expected arrays of shape (4,)");
            std::int64_t id;
            addBodies(w, args, kind, attracts, &id);
            return id;
          },
          py::arg("position"), py::arg("velocity") = py::none(), py::arg("mass") = 1.0, py::kw_only(),
          py::arg("kind") = "dynamic", py::arg("attracts") = false,
          "Adds one body (position and velocity of shape (4,)) and returns its id; as add_bodies.")
      .def(
          "step",
          [](World& w, double dt, std::int64_t steps) {
            // The world is claimed before steps is checked, so even a refused or zero-step call
            // raises while another thread steps or saves.
            const Busy busy(w, "stepped");
            if (steps < 0) throw py::value_error("steps " + std::to_string(steps) + ": expected 0 or more");
            // Declared after busy, so the GIL is taken back before the mark is cleared. The loop
            // touches only the C++ world.
            py::gil_scoped_release release;
            for (std::int64_t i = 0; i < steps; ++i) w.world.step(dt);
          },
          py::arg("dt"), py::arg("steps") = 1,
          "Advances every dynamic, active body by dt, then finds the contacts; steps times. Releases the GIL.")
      .def_property(
          "threads", [](const World& w) { return w.world.threads(); },
          [](World& w, int threads) {
            // The count is checked, and the world checked idle, before setThreads is called, so a
            // refused value changes nothing.
            w.checkIdle();
            checkThreads(threads);
            w.world.setThreads(threads);
          },
          "How many threads step the world (at least 1); the results do not depend on it.")
      .def_property(
          "G", [](const World& w) { return w.world.settings().G; },
          [](World& w, double G) {
            w.checkIdle();
            // settings() hands out a reference, so the assignment goes straight into the world and
            // takes effect at its next step. The same holds for damping and contact_threshold
            // below.
            w.world.settings().G = G;
          },
          "The gravitational constant, read at every step.")
      .def_property(
          "damping", [](const World& w) { return w.world.settings().damping; },
          [](World& w, double damping) {
            w.checkIdle();
            w.world.settings().damping = damping;
          },
          "The damping coefficient gamma; exactly 0 adds no damping term.")
      .def_property(
          "contact_threshold", [](const World& w) { return w.world.settings().contact_threshold; },
          [](World& w, double threshold) {
            w.checkIdle();
            w.world.settings().contact_threshold = threshold;
          },
          "Bodies closer than this Fubini–Study distance touch; 0 finds none.")
      .def(
          "__len__", [](const World& w) { return w.world.size(); }, "How many bodies the world holds.")
      .def_property_readonly(
          "positions", [](py::object self) { return bodyField(std::move(self), offsetof(QuorBody, position), 4); },
          "The bodies' positions, (N, 4): a read-only view of the world's memory that follows its steps.")
      .def_property_readonly(
          "velocities", [](py::object self) { return bodyField(std::move(self), offsetof(QuorBody, velocity), 4); },
          "The bodies' velocities, (N, 4): a read-only view of the world's memory that follows its steps.")
      .def_property_readonly(
          "masses", [](py::object self) { return bodyField(std::move(self), offsetof(QuorBody, mass), 0); },
          "The bodies' masses, (N,): a read-only view of the world's memory.")
      .def_property_readonly(
          "contacts",
          [](const World& w) {
            w.checkIdle();  // a step replaces them
            const std::span<const Contact> contacts = w.world.contacts();
            // The pairs are copied into a new array, so unlike positions they do not follow later
            // steps. With no contacts the shape is (0, 2).
            py::array_t<std::int64_t> pairs({static_cast<py::ssize_t>(contacts.size()), py::ssize_t{2}});
            auto out = pairs.mutable_unchecked<2>();
            for (std::size_t k = 0; k < contacts.size(); ++k) {
              out(k, 0) = contacts[k].a;
              out(k, 1) = contacts[k].b;
            }
            return pairs;
          },
          "The pairs of ids (a < b) in contact after the last step, (K, 2), in (a, b) order.")
      .def_property_readonly(
          "contact_distances",
          [](const World& w) {
            w.checkIdle();
            const std::span<const Contact> contacts = w.world.contacts();
            py::array_t<double> distances(static_cast<py::ssize_t>(contacts.size()));
            double* out = distances.mutable_data();
            // Written in the same order as contacts, so distances[k] belongs to pair k.
            for (std::size_t k = 0; k < contacts.size(); ++k) out[k] = contacts[k].result.fs_distance;
            return distances;
          },
          "The Fubini–Study distance of each pair in contacts, (K,).")
      .def(
          "attracts", [](const World& w, std::int64_t id) { return w.world.attracts(w.id(id)); }, py::arg("id"),
          "Whether the body's mass pulls the other bodies.")
      .def(
          "set_attracts",
          [](World& w, std::int64_t id, bool attracts) {
            w.checkIdle();
            // The id is checked before anything changes, so an unknown id raises IndexError and
            // leaves the world as it was.
            w.world.setAttracts(w.id(id), attracts);
          },
          py::arg("id"), py::arg("attracts"), "Marks the body as an attractor or not, from the next step on.")
      .def(
          "set_active",
          [](World& w, std::int64_t id, bool active) {
            w.checkIdle();
            // body() returns the stored body, so the flag is set in place.
            w.world.body(w.id(id)).active = active;
          },
          py::arg("id"), py::arg("active"), "Whether the body may move (an inactive body keeps its place).")
      .def(
          "apply_force",
          [](World& w, std::int64_t id, py::handle force) {
            w.checkIdle();
            const BodyId body = w.id(id);
            Broadcast args{{force, "force", Shape::vector4}};
            // Only the total count is checked, so a force of shape (1, 4) is accepted while (2, 4)
            // is refused.
            if (args.size() != 1) throw py::value_error("force: expected an array of shape (4,)");
            w.world.body(body).applyForce(args.vectors(0)[0]);
          },
          py::arg("id"), py::arg("force"),
          "Adds force, shape (4,), to the body's accumulator for its next step (dynamic bodies only).")
      .def_property_readonly(
          "last_step_size",
          [](const World& w) {
            // Idle is required because a step overwrites this value.
            w.checkIdle();
            return w.world.lastStepSize();
          },
          "The dt of the last step (0 for a world never stepped); a snapshot keeps it.")
      .def(
          "digest",
          [](const World& w) {
            // Idle is required so that no step changes the state while the digest reads it.
            w.checkIdle();
            return worldDigest(w.world).hex();
          },
          R"(The world's digest: 32 lowercase hex digits, equal exactly when the states are equal,
on every machine (as the C++ worldDigest and `quor_snapshot digest` give it).)")
      .def(
          "save",
          [](World& w, const std::filesystem::path& path) {
            const Busy busy(w, "saved");  // no step or added body while the file is written
            // The file path as a string names the file in any error message.
            snapshotCall(path.string(), [&] { return saveSnapshotFile(w.world, path); });
          },
          py::arg("path"),
          R"(Writes the world's snapshot to path (str or os.PathLike), replacing the file whole or not at all.

Raises SnapshotError (a ValueError) when the file cannot be written.)")
      .def_static(
          "load",
          [](const std::filesystem::path& path) {
            // No Busy is needed here: the world being filled is local to loaded until it is
            // returned.
            return loaded(path.string(), [&](QuorWorld& into) { return loadSnapshotFile(path, into); });
          },
          py::arg("path"),
          R"(The world saved in the snapshot file at path, on one thread; it steps on as the saved world would.

Raises SnapshotError (a ValueError) naming the byte at fault for a file that
cannot be read or is not one whole, valid snapshot.)")
      .def("to_bytes", &snapshotBytes, "The world's snapshot as bytes (the format of save).")
      .def_static("from_bytes", &fromBytes, py::arg("data"),
                  "The world in the snapshot bytes (any bytes-like object), as load reads a file.")
      .def(py::pickle([](const World& w) { return snapshotBytes(w); },
                      [](const py::bytes& data) { return fromBytes(data); }));
}

}  // namespace quor::python
