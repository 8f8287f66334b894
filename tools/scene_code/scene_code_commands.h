#pragma once
// The commands of the scene_code tool. Each takes the arguments after its name and
// returns the process exit code: 0 done, 1 bad input, 2 a wrong command line.

int sceneCodeSvgCommand(int argc, char** argv);
