#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>

#include "engine/base/kwPDFExceptions.h"
#include "tools/cli/kwCli.h"

namespace {

const char* kUsage =
    "usage:\n"
    "  pagelark-cli info   FILE [--pages RANGE] [--password PW] [--warnings]\n"
    "  pagelark-cli info   FILE --outline | --links [--pages RANGE] [--password PW]\n"
    "  pagelark-cli object FILE NUM [--decoded | --raw] [--password PW]\n"
    "  pagelark-cli render FILE -o PREFIX [--pages RANGE] [--dpi N | --zoom PCT] [--rotate 0|90|180|270]\n"
    "                      [--format png|ppm] [--threads N] [--password PW] [--warnings]\n"
    "  pagelark-cli export FILE (--png DIR [--prefix P] | --tiff FILE) [--zoom PCT] [--password PW]\n"
    "  pagelark-cli text   FILE [--pages RANGE] [-o OUT] [--threads N] [--password PW]\n"
    "  pagelark-cli search FILE TEXT [--case-sensitive] [--whole-words] [--exact-diacritics] [--backward]\n"
    "                      [--password PW]   (one line a match: page, x1 y1 x2 y2 in points, the line)\n"
    "  pagelark-cli save   IN OUT [--password PW] [--encryption rc4-40|rc4-128|aes-128|aes-256]\n"
    "                      [--user-password PW] [--owner-password PW] [--permissions LIST] [--warnings]\n"
    "                      (LIST: all, none, or names joined by commas: print, print-high, copy,\n"
    "                      change, extract, notes, fill, assemble; without --encryption the copy is\n"
    "                      not encrypted; an empty owner password with restricted permissions\n"
    "                      becomes a random one)\n"
    "exit status: 0 success, 1 error, 2 usage, 3 wrong or missing password,\n"
    "  4 the document uses a security method Pagelark does not support\n";

// Options that take a value; every other option is a flag.
const std::set<std::string> kValueOptions = {"--pages", "--password", "-o", "--dpi", "--zoom", "--rotate",
                                             "--format", "--threads", "--png", "--prefix", "--tiff",
                                             "--encryption", "--user-password", "--owner-password",
                                             "--permissions"};

kw::cli::TArgs Parse(int argc, char** argv) {
  kw::cli::TArgs args;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a.size() > 1 && a[0] == '-' && !(a.size() > 1 && std::isdigit(static_cast<unsigned char>(a[1])))) {
      if (kValueOptions.count(a)) {
        if (i + 1 >= argc) throw kw::cli::TUsageError{"option " + a + " needs a value"};
        args.Options[a] = argv[++i];
      } else {
        args.Options[a] = "";
      }
    } else {
      args.Positional.push_back(a);
    }
  }
  return args;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kw::cli;
  if (argc < 2) {
    std::cerr << kUsage;
    return ecUsage;
  }
  std::string command = argv[1];
  try {
    TArgs args = Parse(argc, argv);
    if (command == "info") return RunInfo(args);
    if (command == "object") return RunObject(args);
    if (command == "render") return RunRender(args);
    if (command == "export") return RunExport(args);
    if (command == "text") return RunText(args);
    if (command == "search") return RunSearch(args);
    if (command == "save") return RunSave(args);
    std::cerr << kUsage;
    return ecUsage;
  } catch (const TUsageError& e) {
    std::cerr << "pagelark-cli: " << e.Message << "\n" << kUsage;
    return ecUsage;
  } catch (const kw::EkwPDFUnsupportedSecurityException& e) {
    std::cerr << "pagelark-cli: the document uses a security method Pagelark does not support (" << e.what()
              << ")\n";
    return ecUnsupportedSecurity;
  } catch (const kw::EkwPDFEncryptionException& e) {
    std::cerr << e.what() << "\n";
    return ecPassword;
  } catch (const kw::EkwPDFException& e) {
    std::cerr << e.what() << "\n";
    return ecError;
  } catch (const kw::EkwPDFAbortException&) {
    std::cerr << kw::skwPDFDocumentInvalidFormatMessage << "\n";
    return ecError;
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return ecError;
  }
}
