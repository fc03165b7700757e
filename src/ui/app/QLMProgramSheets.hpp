#pragma once
// The sheets the main screen embeds in the program, by identifier, made
// with the program's services.

#include <map>

#include "ui/app/QLMMainViewController.hpp"

class QLMServices;

std::map<QLMSheet::Identifier, QLMMainViewController::SheetFactory> programSheets(const QLMServices& services);
