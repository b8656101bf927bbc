// A small world on S³ — a sun, three planets and a swarm of light bodies —
// stepped by QuorWorld and drawn with cairo: the trajectories as a PNG and an
// SVG, one colour per body, contacts marked, and the trajectories as CSV.
//
//   quor_example_world_pictures [output folder]
//
// writes world.png, world.svg and world_trajectories.csv there (default: the
// current folder).
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "quor/body.hpp"
#include "quor/world.hpp"

namespace {

using quor::BodyId;
using quor::HomVec4;
using quor::QuorBody;
using quor::QuorWorld;

constexpr double PI = 3.14159265358979323846;
constexpr double G = 1e-3;
constexpr double SUN_MASS = 1.0;
constexpr double PLANET_MASS = 0.003;
constexpr double SWARM_MASS = 0.1;
constexpr double DT = 0.01;
constexpr int STEPS = 6000;
constexpr int RECORD_EVERY = 10;
constexpr int SWARM = 36;
constexpr double CONTACT = 0.03;
constexpr int PAGE = 1200;

// A point d from the sun at the pole (0, 0, 0, 1), in the direction (a, b, c)
// of the tangent space there.
HomVec4 awayFromSun(double d, double a, double b, double c) {
  const double n = std::sqrt(a * a + b * b + c * c);
  return {std::sin(d) * a / n, std::sin(d) * b / n, std::sin(d) * c / n, std::cos(d)};
}

// The velocity of a circular orbit at p (d from the sun) in the tangent
// direction t, which must be orthogonal to p and to the pole. quorGravity
// leaves the pulled body's own mass out, so the speed is
// v² = G·M / (m·sin d·cos d).
HomVec4 orbitVelocity(HomVec4 p, HomVec4 t, double mass) {
  const double d = std::acos(p.w);
  const double speed = std::sqrt(G * SUN_MASS / (mass * std::sin(d) * std::cos(d)));
  const double n = std::sqrt(t.dot(t));
  return {speed * t.x / n, speed * t.y / n, speed * t.z / n, speed * t.w / n};
}

struct Page {
  double x;
  double y;
  double depth;  // towards the viewer; nearer points are drawn brighter
};

// From S³ to the page. Each position is first taken with w >= 0 (p and -p are
// the same projective point), then projected stereographically from
// (0, 0, 0, -1) to (x, y, z) / (1 + w), which puts the sun at the centre and
// the whole space inside the unit ball; the ball is seen from a fixed
// direction (turned 25° about x, then 35° about y) and drawn orthographically.
Page toPage(HomVec4 p) {
  const double sign = p.w < 0 ? -1.0 : 1.0;
  const double k = 1.0 / (1.0 + sign * p.w);
  const double x = sign * p.x * k, y = sign * p.y * k, z = sign * p.z * k;
  const double a = 25 * PI / 180, b = 35 * PI / 180;
  const double y1 = y * std::cos(a) - z * std::sin(a), z1 = y * std::sin(a) + z * std::cos(a);
  const double x2 = x * std::cos(b) + z1 * std::sin(b), z2 = -x * std::sin(b) + z1 * std::cos(b);
  const double scale = PAGE * 0.62;
  return {PAGE / 2.0 + scale * x2, PAGE / 2.0 - scale * y1, z2};
}

struct Track {
  std::string name;
  double r, g, b;
  double width;
  std::vector<HomVec4> points;
};

struct Touch {
  HomVec4 where;
  std::size_t a;
  std::size_t b;
};

void hsv(double h, double s, double v, double& r, double& g, double& b) {
  const auto f = [&](double n) {
    const double k = std::fmod(n + h * 6.0, 6.0);
    return v - v * s * std::fmax(0.0, std::fmin(std::fmin(k, 4.0 - k), 1.0));
  };
  r = f(5);
  g = f(3);
  b = f(1);
}

void draw(cairo_t* cr, const std::vector<Track>& tracks, const std::vector<Touch>& touches) {
  // Night sky, lighter at the centre.
  cairo_pattern_t* sky = cairo_pattern_create_radial(PAGE / 2.0, PAGE / 2.0, 0, PAGE / 2.0, PAGE / 2.0, PAGE * 0.75);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.07, 0.08, 0.16);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.01, 0.01, 0.04);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);

  // The rim of the unit ball: the image of the points at distance π/2.
  cairo_set_line_width(cr, 1.0);
  cairo_set_source_rgba(cr, 0.5, 0.6, 0.9, 0.25);
  cairo_arc(cr, PAGE / 2.0, PAGE / 2.0, PAGE * 0.62, 0, 2 * PI);
  cairo_stroke(cr);

  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const Track& t : tracks) {
    if (t.points.size() < 2) continue;
    cairo_set_line_width(cr, t.width);
    // Segment by segment, fading in along the way so the direction shows.
    for (std::size_t k = 1; k < t.points.size(); ++k) {
      const Page a = toPage(t.points[k - 1]), b = toPage(t.points[k]);
      if (std::hypot(a.x - b.x, a.y - b.y) > PAGE * 0.3) continue;  // a jump through the rim, not a path
      const double age = static_cast<double>(k) / static_cast<double>(t.points.size());
      cairo_set_source_rgba(cr, t.r, t.g, t.b, 0.15 + 0.8 * age);
      cairo_move_to(cr, a.x, a.y);
      cairo_line_to(cr, b.x, b.y);
      cairo_stroke(cr);
    }
    const Page end = toPage(t.points.back());
    cairo_set_source_rgb(cr, t.r, t.g, t.b);
    cairo_arc(cr, end.x, end.y, t.width + 2.5, 0, 2 * PI);
    cairo_fill(cr);
  }

  // The sun with its glow.
  const Page sun = toPage({0, 0, 0, 1});
  cairo_pattern_t* glow = cairo_pattern_create_radial(sun.x, sun.y, 0, sun.x, sun.y, 70);
  cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.95, 0.6, 1.0);
  cairo_pattern_add_color_stop_rgba(glow, 0.2, 1.0, 0.8, 0.3, 0.9);
  cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.5, 0.1, 0.0);
  cairo_set_source(cr, glow);
  cairo_arc(cr, sun.x, sun.y, 70, 0, 2 * PI);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);

  // Contacts: a white ring where the pair first touched.
  cairo_set_line_width(cr, 2.0);
  for (const Touch& t : touches) {
    const Page p = toPage(t.where);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_arc(cr, p.x, p.y, 9, 0, 2 * PI);
    cairo_stroke(cr);
  }

  // Title and legend.
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_source_rgba(cr, 0.9, 0.92, 1.0, 0.95);
  cairo_set_font_size(cr, 30);
  cairo_move_to(cr, 40, 60);
  cairo_show_text(cr, "A world of bodies on S\xc2\xb3");
  cairo_set_font_size(cr, 17);
  cairo_set_source_rgba(cr, 0.75, 0.78, 0.9, 0.9);
  cairo_move_to(cr, 40, 90);
  char line[160];
  std::snprintf(line, sizeof line, "a sun, 3 planets, %d light bodies; %d steps of %.2f; stereographic view", SWARM,
                STEPS, DT);
  cairo_show_text(cr, line);
  // One line per planet, one for the swarm, one for the contacts.
  double legend_y = PAGE - 40 - 26 * 4;
  const auto swatch = [&](const Track& t, const char* text) {
    cairo_new_path(cr);  // the text leaves a current point, which a line would join
    cairo_set_source_rgb(cr, t.r, t.g, t.b);
    cairo_set_line_width(cr, 4);
    cairo_move_to(cr, 36, legend_y - 6);
    cairo_line_to(cr, 60, legend_y - 6);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 0.75, 0.78, 0.9, 0.9);
    cairo_move_to(cr, 70, legend_y);
    cairo_show_text(cr, text);
    legend_y += 26;
  };
  for (std::size_t i = 1; i <= 3; ++i) swatch(tracks[i], tracks[i].name.c_str());
  swatch(tracks[4 + SWARM / 2], "light bodies");
  cairo_new_path(cr);
  cairo_set_line_width(cr, 2.0);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_arc(cr, 48, legend_y - 6, 8, 0, 2 * PI);
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 0.75, 0.78, 0.9, 0.9);
  cairo_move_to(cr, 70, legend_y);
  std::snprintf(line, sizeof line, "first contact of a pair (Fubini\xe2\x80\x93Study distance below %.2f): %zu",
                CONTACT, touches.size());
  cairo_show_text(cr, line);
}

bool writePictures(const std::string& folder, const std::vector<Track>& tracks, const std::vector<Touch>& touches) {
  cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PAGE, PAGE);
  cairo_t* cr = cairo_create(png);
  draw(cr, tracks, touches);
  cairo_destroy(cr);
  const bool png_ok = cairo_surface_write_to_png(png, (folder + "/world.png").c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(png);

  cairo_surface_t* svg = cairo_svg_surface_create((folder + "/world.svg").c_str(), PAGE, PAGE);
  cr = cairo_create(svg);
  draw(cr, tracks, touches);
  cairo_destroy(cr);
  cairo_surface_finish(svg);
  const bool svg_ok = cairo_surface_status(svg) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(svg);
  // cairo and fontconfig keep fonts and caches until told otherwise; a leak
  // checker would report them.
  cairo_debug_reset_static_data();
  FcFini();
  return png_ok && svg_ok;
}

bool writeCsv(const std::string& folder, const std::vector<Track>& tracks) {
  std::FILE* out = std::fopen((folder + "/world_trajectories.csv").c_str(), "w");
  if (out == nullptr) return false;
  std::fprintf(out, "step,time,body,name,x,y,z,w\n");
  for (std::size_t k = 0; k < tracks[0].points.size(); ++k) {
    const int step = static_cast<int>(k) * RECORD_EVERY;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      const HomVec4 p = tracks[i].points[k];
      std::fprintf(out, "%d,%.2f,%zu,%s,%.17g,%.17g,%.17g,%.17g\n", step, step * DT, i, tracks[i].name.c_str(), p.x,
                   p.y, p.z, p.w);
    }
  }
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  QuorWorld world({.G = G, .damping = 0.0, .contact_threshold = CONTACT});
  world.setThreads(2);
  std::vector<Track> tracks;
  const auto add = [&](const std::string& name, const QuorBody& body, bool attracts, double hue, double width) {
    Track t{name, 0, 0, 0, width, {}};
    hsv(hue, attracts ? 0.6 : 0.7, 1.0, t.r, t.g, t.b);
    world.add(body, attracts);
    tracks.push_back(t);
  };

  QuorBody sun = QuorBody::static_({0, 0, 0, 1});
  sun.mass = SUN_MASS;
  add("sun", sun, true, 0.14, 0.0);

  // Three planets on near-circular orbits in different planes; they pull the
  // swarm too, and each other.
  const struct {
    const char* name;
    double d;
    HomVec4 along;
    HomVec4 across;
    double hue;
  } planets[] = {
      {"planet 1", 0.45, {1, 0, 0, 0}, {0, 1, 0.2, 0}, 0.04},
      {"planet 2", 0.75, {0, 1, 0, 0}, {-1, 0, 0.5, 0}, 0.33},
      {"planet 3", 1.05, {0, 0, 1, 0}, {0.3, 1, 0, 0}, 0.92},
  };
  for (const auto& p : planets) {
    const HomVec4 at = awayFromSun(p.d, p.along.x, p.along.y, p.along.z);
    const HomVec4 across{p.across.x - p.along.dot(p.across) * p.along.x, p.across.y - p.along.dot(p.across) * p.along.y,
                         p.across.z - p.along.dot(p.across) * p.along.z, 0};
    add(p.name, QuorBody::init(at, orbitVelocity(at, across, PLANET_MASS), PLANET_MASS), true, p.hue, 3.0);
  }

  // The swarm: light bodies in a loose ring, a little slower than circular,
  // so that some fall towards the sun and pass the planets.
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> jitter(-1.0, 1.0);
  for (int k = 0; k < SWARM; ++k) {
    const double phi = 2 * PI * k / SWARM;
    const double d = 0.6 + 0.15 * jitter(rng);
    const HomVec4 at = awayFromSun(d, std::cos(phi), std::sin(phi), 0.25 * jitter(rng));
    const HomVec4 v = orbitVelocity(at, {-std::sin(phi), std::cos(phi), 0.1 * jitter(rng), 0}, SWARM_MASS);
    const double slow = 0.55 + 0.35 * (0.5 + 0.5 * jitter(rng));
    add("swarm " + std::to_string(k + 1),
        QuorBody::init(at, {slow * v.x, slow * v.y, slow * v.z, slow * v.w}, SWARM_MASS), false, 0.48 + 0.3 * k / SWARM,
        1.3);
  }

  std::vector<Touch> touches;
  std::vector<std::vector<bool>> touched(world.size(), std::vector<bool>(world.size(), false));
  for (int step = 0; step <= STEPS; ++step) {
    if (step % RECORD_EVERY == 0) {
      for (std::size_t i = 0; i < tracks.size(); ++i) tracks[i].points.push_back(world.bodies()[i].position);
    }
    if (step == STEPS) break;
    world.step(DT);
    for (const quor::Contact& c : world.contacts()) {
      if (touched[c.a][c.b]) continue;
      touched[c.a][c.b] = true;
      touches.push_back({world.bodies()[c.b].position, c.a, c.b});
      // Whatever touches the sun stays there: a kinematic body is moved only
      // by its owner.
      if (c.a == 0) world.body(BodyId{c.b}).body_type = QuorBody::BodyType::kinematic;
    }
  }

  if (!writePictures(folder, tracks, touches) || !writeCsv(folder, tracks)) {
    std::fprintf(stderr, "cannot write the pictures or the CSV in %s\n", folder.c_str());
    return 1;
  }
  std::printf("%d steps, %zu bodies, %zu contacts; wrote %s/world.png, world.svg, world_trajectories.csv\n", STEPS,
              tracks.size(), touches.size(), folder.c_str());
  return 0;
}
