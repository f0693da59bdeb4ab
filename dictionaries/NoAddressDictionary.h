// What the windows that need the address dictionaries say when they are not installed: the search
// windows (名称住所検索, カテゴリ検索) and the dictionary search, each once, over itself. The
// message names the packages the dictionaries are built from that this machine lacks, as
// scripts/install-deps.sh --address-master --missing finds them.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace qv {

struct AddressMasterPackageCheck {
    std::function<bool(const std::string& package)> installed;  // the Debian package is installed
    std::function<bool(const std::string& command)> found;      // the command is on the search path
};

// The machine's answers: dpkg's state of the package ("install ok installed"), the command in
// the program search path or the user's PATH.
AddressMasterPackageCheck MachinePackageCheck();

// The packages that building the address dictionaries needs and the machine lacks: the IPA
// dictionary for MeCab, MeCab's library, and npm unless some npm command is there already.
std::vector<std::string> MissingAddressMasterPackages(const AddressMasterPackageCheck& check);

// The message (UTF-8), naming the missing packages; without any, only how to build them.
std::string NoAddressDictionaryText(const std::vector<std::string>& missing);

// Says it over owner (information icon), the packages as the machine has them.
void TellNoAddressDictionary(QWidget* owner);

}  // namespace qv
