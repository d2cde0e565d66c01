#pragma once
// Tasks.xml as the program writes it when it holds no task.

inline const char* const kDefaultTasksFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<!--Korvel Vantyra Tasks definition.-->\n"
    "<Korvel_Vantyra version=\"3.4.0\">\n"
    "\t<Tasks>\n"
    "\t\t<Task title=\"Record\" icon_idx=\"1\" arguments=\"-start\" />\n"
    "\t\t<!--The item separator-->\n"
    "\t\t<Task title=\"\" icon_idx=\"0\" arguments=\"\" />\n"
    "\t\t<Task title=\"Record Full Screen\" icon_idx=\"2\" arguments=\"-screen\" />\n"
    "\t\t<Task title=\"Record Rectangular Area\" icon_idx=\"3\" arguments=\"-rect\" />\n"
    "\t\t<!--The item separator-->\n"
    "\t\t<Task title=\"\" icon_idx=\"0\" arguments=\"\" />\n"
    "\t\t<Task title=\"Show Options\" icon_idx=\"13\" arguments=\"-options\" />\n"
    "\t\t<Task title=\"Show Record History\" icon_idx=\"12\" arguments=\"-history\" />\n"
    "\t</Tasks>\n"
    "</Korvel_Vantyra>\n";
