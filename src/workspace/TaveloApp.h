#pragma once

// The application entry: one QApplication, one main window.
namespace TaveloApp {
int main(int argc, char** argv);
}
