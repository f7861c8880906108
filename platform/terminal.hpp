// The terminal test on a descriptor.
#pragma once

bool is_terminal(int fd);
