/*
 * Turns rich-text markup into styled runs, plain text and the form that is drawn. tokenize() cuts
 * the markup into pieces, parseTag() classifies those in angle brackets, and matchTags() marks the
 * opening and closing tags that belong together. runs() then walks the pieces with a stack of
 * styles, and plainText() joins the text of those runs. shown() stops after tokenize(): it
 * rewrites colour names and small sizes in the stored text and gives back markup, not runs.
 */
#include "platform/widgets/Text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/LayoutFields.h"

namespace engine {

namespace {

enum class Tag { Bold, Color, Size };

// One piece of markup: plain text, or an opening or closing tag that may turn out to be
// unmatched, in which case its source text is shown as is.
struct Token {
  enum class Kind { Plain, Open, Close } kind = Kind::Plain;
  Tag tag = Tag::Bold;
  // A view into the tokenized markup, so that string must outlive the token and stay unchanged
  // meanwhile.
  std::string_view source;
  // Set for an opening colour tag only, as size below is for an opening size tag.
  Color color;
  int size = 0;
  // Set by matchTags() on both halves of a pair; runs() treats a token without it as text.
  bool matched = false;
};

Token plain(std::string_view source) {
  Token token;
  token.source = source;
  return token;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // of UTF-8 text can have.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Needs at least two characters, which parseColor() ensures by checking the length first.
std::optional<std::uint8_t> hexByte(std::string_view two) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(two.data(), two.data() + 2, value, 16);
  // Both digits must be consumed: "1g" parses as 1 but stops early, so it is refused.
  if (error != std::errc() || end != two.data() + 2) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

std::optional<Color> parseColor(std::string_view value) {
  if (!value.empty() && value.front() == '#') {
    // Either "#rrggbb" or "#rrggbbaa", counting the '#'.
    if (value.size() != 7 && value.size() != 9) {
      return std::nullopt;
    }
    // Alpha starts at 255, so the short form is opaque: "#ff8000" fills three channels and leaves
    // the fourth.
    std::array<std::uint8_t, 4> channels{0, 0, 0, 255};
    for (std::size_t i = 0; 1 + 2 * i < value.size(); ++i) {
      const auto byte = hexByte(value.substr(1 + 2 * i, 2));
      if (!byte) {
        return std::nullopt;
      }
      channels[i] = *byte;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
  }
  static const std::array<std::pair<std::string_view, Color>, 7> names{{
      {"red", {255, 0, 0, 255}},
      {"green", {0, 128, 0, 255}},
      {"blue", {0, 0, 255, 255}},
      {"white", {255, 255, 255, 255}},
      {"black", {0, 0, 0, 255}},
      {"yellow", {255, 255, 0, 255}},
      {"orange", {255, 165, 0, 255}},
  }};
  const std::string name = lower(value);
  for (const auto& [known, color] : names) {
    if (name == known) {
      return color;
    }
  }
  return std::nullopt;
}

std::optional<int> parseSize(std::string_view value) {
  int size = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
  // The whole value must be a positive number: "12px" stops early, "0" and "-3" fail the last
  // test, and a number too big for int sets error.
  if (error != std::errc() || end != value.data() + value.size() || size <= 0) {
    return std::nullopt;
  }
  return size;
}

// Reads the inside of "<…>" as a tag; anything not understood stays plain.
Token parseTag(std::string_view source) {
  // Drops the two brackets; tokenize() passes at least "<>", so the length cannot wrap below zero.
  const std::string_view inner = source.substr(1, source.size() - 2);
  // Starts as plain text and becomes a tag only on success, so a bad colour or size keeps its
  // source and is shown as written.
  Token token = plain(source);
  if (inner == "b") {
    token.kind = Token::Kind::Open;
  } else if (inner == "/b") {
    token.kind = Token::Kind::Close;
  } else if (inner == "/color") {
    token.kind = Token::Kind::Close;
    token.tag = Tag::Color;
  } else if (inner == "/size") {
    token.kind = Token::Kind::Close;
    token.tag = Tag::Size;
  } else if (inner.starts_with("color=")) {
    if (const auto color = parseColor(inner.substr(6))) {
      token.kind = Token::Kind::Open;
      token.tag = Tag::Color;
      token.color = *color;
    }
  } else if (inner.starts_with("size=")) {
    if (const auto size = parseSize(inner.substr(5))) {
      token.kind = Token::Kind::Open;
      token.tag = Tag::Size;
      token.size = *size;
    }
  }
  return token;
}

std::vector<Token> tokenize(std::string_view markup) {
  std::vector<Token> tokens;
  std::size_t pos = 0;
  while (pos < markup.size()) {
    const std::size_t open = markup.find('<', pos);
    // Stays npos when there is no '<' or no '>' after it; either way the rest of the markup is
    // plain.
    const std::size_t close = open == std::string_view::npos ? open : markup.find('>', open);
    if (close == std::string_view::npos) {
      tokens.push_back(plain(markup.substr(pos)));
      break;
    }
    // A '<' followed by another '<' before any '>' is a plain character.
    const std::size_t start = markup.rfind('<', close);
    // In "a<b<b>x" the first '>' belongs to the second '<', so "a<b" goes out as plain text, then
    // the tag, then "x".
    if (start > pos) {
      tokens.push_back(plain(markup.substr(pos, start - pos)));
    }
    tokens.push_back(parseTag(markup.substr(start, close - start + 1)));
    pos = close + 1;
  }
  return tokens;
}

// Pairs each closing tag with the nearest open tag of its kind; tags opened inside that pair
// and left open, and closings with no opening, stay unmatched.
void matchTags(std::vector<Token>& tokens) {
  // Indices of opening tags still waiting for a partner, innermost last.
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Token& token = tokens[i];
    if (token.kind == Token::Kind::Open) {
      open.push_back(i);
      continue;
    }
    if (token.kind != Token::Kind::Close) {
      continue;
    }
    const auto partner = std::find_if(open.rbegin(), open.rend(),
                                      [&](std::size_t j) { return tokens[j].tag == token.tag; });
    if (partner == open.rend()) {
      continue;
    }
    tokens[*partner].matched = true;
    token.matched = true;
    // Removes the partner and whatever was opened after it, so matched pairs always nest. In
    // "<b><size=9></b></size>" the bold pair matches, the size tag is dropped from the stack, and
    // its closing tag finds no partner.
    open.erase(std::prev(partner.base()), open.end());
  }
}

}  // namespace

std::vector<Text::Run> Text::runs(std::string_view markup, Color base, int baseSize) {
  std::vector<Token> tokens = tokenize(markup);
  matchTags(tokens);

  // The bottom entry is the base style. Matched tags nest, so each pop removes the style its own
  // opening tag pushed and the base is never popped.
  std::vector<Run> styles{{"", base, false, baseSize}};
  std::vector<Run> out;
  for (const Token& token : tokens) {
    if (token.matched && token.kind == Token::Kind::Open) {
      // Copies the enclosing style and changes one property, so a colour inside bold text stays
      // bold.
      Run style = styles.back();
      switch (token.tag) {
        case Tag::Bold:
          style.bold = true;
          break;
        case Tag::Color:
          style.color = token.color;
          break;
        case Tag::Size:
          style.size = token.size;
          break;
      }
      styles.push_back(style);
    } else if (token.matched) {
      styles.pop_back();
    } else if (!token.source.empty()) {
      const Run& style = styles.back();
      // Text in an unchanged style joins the previous run, so an unknown tag shown as text does
      // not split its surroundings. "a<b>b</b>c" gives three runs; empty markup gives none.
      if (out.empty() || out.back().color != style.color || out.back().bold != style.bold ||
          out.back().size != style.size) {
        out.push_back({"", style.color, style.bold, style.size});
      }
      out.back().text += token.source;
    }
  }
  return out;
}

void Text::shown(std::string& out) const {
  if (minFontSize <= 0 && colorNames.empty()) {
    out = text_;
    return;
  }
  out.clear();
  for (const Token& token : tokenize(text_)) {
    // Only values parseColor() accepts arrive as opening colour tags, so an entry in colorNames
    // for a name it does not know has no effect here.
    if (token.kind == Token::Kind::Open && token.tag == Tag::Color) {
      // "<color=" and ">" around the name.
      const std::string name = lower(token.source.substr(7, token.source.size() - 8));
      const auto own = std::find_if(colorNames.begin(), colorNames.end(),
                                    [&](const auto& entry) { return lower(entry.first) == name; });
      if (own != colorNames.end()) {
        const Color& c = own->second;
        // Exactly '#', eight hex digits and the terminating null.
        char hex[10];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
        out += "<color=";
        out += hex;
        out += '>';
        continue;
      }
    } else if (token.kind == Token::Kind::Open && token.tag == Tag::Size &&
               token.size < minFontSize) {
      // With minFontSize 20, a size of 12 is written as 20 and a size of 24 passes unchanged.
      out += "<size=" + std::to_string(minFontSize) + ">";
      continue;
    }
    out += token.source;
  }
}

std::string Text::shown() const {
  std::string out;
  shown(out);
  return out;
}

std::string Text::plainText(std::string_view markup) {
  std::string out;
  // Colour and size are placeholders: they affect how the text is split into runs, not the text
  // itself.
  for (const Run& run : runs(markup, Color{}, 0)) {
    out += run.text;
  }
  return out;
}

void Text::configure(LayoutFields& fields) {
  setText(fields.text("text", text_));
  color = fields.color("color", color);
  fontSize = fields.integer("fontSize", fontSize);
  minFontSize = fields.integer("minFontSize", minFontSize);
  // Replaces the whole list; unlike the fields above, the previous value is not passed along.
  colorNames = fields.namedColors("colorNames");
  if (fields.has("alignment")) {
    const std::string name = fields.text("alignment");
    if (name == "left") {
      alignment = Alignment::Left;
    } else if (name == "center") {
      alignment = Alignment::Center;
    } else if (name == "right") {
      alignment = Alignment::Right;
    } else {
      // The alignment keeps its earlier value here.
      fields.fail("unknown alignment \"" + name + "\"; expected left, center or right");
    }
  }
}

}  // namespace engine
