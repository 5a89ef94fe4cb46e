// Quilt: one quilt as a value (the map's five parameters, Emm and the offset) and its text form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mosaikon {

// What makes a quilt the same quilt: the coefficients of its map. The grid size, the name and
// number, the run and the colours are not part of it; they say how finely a quilt is counted,
// what it is called and how it is shown, and the same quilt is drawn at many sizes. Emm and the
// shift are reals as the map uses them: the program's own quilts hold a whole Emm from -2 to 2
// and a shift of 0 or kQuiltOffset, but a counts file or a session may hold any.
struct Quilt {
    double lambda = 0.0;
    double alpha = 0.0;
    double beta = 0.0;
    double gamma = 0.0;
    double omega = 0.0;
    double emm = 0.0;
    double shift = 0.0;  // added to both coordinates by every step

    // "Offset [0.5 , 0.5]" is on.
    bool HasOffset() const { return shift != 0.0; }
    // Bitwise, so that a quilt read back from a file matches only its own bits.
    bool SameAs(const Quilt& other) const;
};

// The shift of a quilt whose offset is on.
constexpr double kQuiltOffset = 0.5;

// The members in the map's order, with the names every form of a quilt gives them.
struct QuiltMember {
    const char* name;
    double Quilt::*field;
};
inline constexpr QuiltMember kQuiltMembers[] = {
    {"lambda", &Quilt::lambda}, {"alpha", &Quilt::alpha}, {"beta", &Quilt::beta},
    {"gamma", &Quilt::gamma},   {"omega", &Quilt::omega}, {"emm", &Quilt::emm},
    {"shift", &Quilt::shift},
};

// A real with 17 significant digits, so that it reads back to its own bits.
std::string QuiltRealText(double v);

// The text form: one "name: value" line per member, in the order above, each ended by a
// newline, the values as QuiltRealText writes them.
std::string QuiltText(const Quilt& quilt);
// The quilt of exactly such a text, or nothing: a line missing, extra, out of order or with
// anything around its number. Any real a double holds reads, as the form writes any.
std::optional<Quilt> ReadQuiltText(std::string_view text);

}  // namespace mosaikon
