#pragma once

// Releases everything of the shell in a fixed order, destroys the main
// window and posts WM_QUIT with 0. Every step tests its handle and clears
// it, so the sequence may run more than once.
void RunShutdownSequence();
