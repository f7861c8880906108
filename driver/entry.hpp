// The program entry: builds the arguments, scans the options, prepares the rules and converts
// every input onto standard output.
#pragma once

int colfit_main(int argc, char** argv);
