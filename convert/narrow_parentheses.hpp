// Option -1: the full-width parentheses become the one-column "(" and ")".
#pragma once

// Patches the two parenthesis rows in place; ends the process through fatal_cant when a row
// is missing. Call after build_rule_index and before the first conversion.
void narrow_parentheses();
