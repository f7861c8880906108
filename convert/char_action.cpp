// SPDX-License-Identifier: MIT
#include "convert/char_action.hpp"

#include <cstring>

// Builds the records the stream algorithm looks up: a text with a padded copy, a compact action
// per rule, and the byte kinds for both align settings. action_of relies on the padded copy made
// here, and since only the pointer to bytes is kept, they must outlive the record.
OutputText output_text(const unsigned char* bytes, std::size_t length, int width) {
    OutputText out{};
    out.present = true;
    out.length = static_cast<std::uint16_t>(length);
    out.width = static_cast<std::int16_t>(width);
    out.bytes = bytes;
    if (length <= sizeof out.padded) std::memcpy(out.padded, bytes, length);
    return out;
}

CharAction action_of(const RuleAction& rule, std::uint8_t code) {
    CharAction action{};
    action.code = code;
    // The zeroed kind is already copy, the first enumerator, and rule is not read.
    if (code == 0) return action;  // copy
    int gap = rule.source_width - rule.replacement.width;
    if (rule.voiced.present || rule.semi_voiced.present) {
        action.kind = ActionKind::kana;
    } else if (rule.blank_like) {
        action.kind = ActionKind::blank_like;
    } else if (rule.replacement.length > sizeof action.bytes || gap < -128 || gap > 127) {
        // Five bytes overflow the action's four, and a gap of 128 overflows int8_t.
        action.kind = ActionKind::long_text;
    } else {
        action.kind = rule.stop_or_comma ? ActionKind::text_stop : ActionKind::text;
        action.length = static_cast<std::uint8_t>(rule.replacement.length);
        action.gap = static_cast<std::int8_t>(gap);
        // The length test above guarantees that padded was filled.
        std::memcpy(action.bytes, rule.replacement.padded, sizeof action.bytes);
    }
    return action;
}

void fill_kinds(StreamTable& t, const CharKind (&by_byte)[256]) {
    for (int b = 0; b < 256; ++b) {
        for (int align = 0; align < 2; ++align) {
            CharKind kind = by_byte[b];
            // A blank with a rule is not plain, so it keeps its kind.
            if (kind == CharKind::plain && b == ' ' && align == 1) kind = CharKind::blank;
            if (kind == CharKind::plain && b == '\n') kind = CharKind::newline;
            t.kinds[align][b] = kind;
        }
    }
}
