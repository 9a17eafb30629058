// levelcheck --play: proves the levels winnable by letting the bot play each one several times
// at two skills, each run a headless game of its own, and prints the table of what happened.
#pragma once

namespace levelcheck {

// argv from the word after --play. Exit status 0 when the strong bot won every run of every
// level, 1 otherwise, 2 for a bad command line.
int play(int argc, char** argv, const char* self);

}  // namespace levelcheck
