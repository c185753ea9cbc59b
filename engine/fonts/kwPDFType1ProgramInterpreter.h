#pragma once
// The small PostScript interpreter that runs the clear-text and decrypted
// parts of a Type 1 font program. It knows the operators such programs use
// and nothing of graphics; every loop, nesting and allocation is bounded.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"

namespace kw {

struct TkwPSDictionary;
struct TkwPSValue;
using TkwPSArray = std::vector<TkwPSValue>;

enum class TkwPSType { Null, Integer, Real, Boolean, Name, String, Array, Dictionary, Mark, Operator, File };

struct TkwPSValue {
  TkwPSType Type = TkwPSType::Null;
  bool Executable = false;
  double Number = 0;
  std::string Text;  // names and strings
  std::shared_ptr<TkwPSArray> Array;
  std::shared_ptr<TkwPSDictionary> Dictionary;
  int Operator = 0;

  bool IsNumber() const { return Type == TkwPSType::Integer || Type == TkwPSType::Real; }
  // The key a value stands for in a dictionary.
  std::string Key() const;
};

// Entries keep the order in which they were first defined.
struct TkwPSDictionary {
  std::vector<std::pair<std::string, TkwPSValue>> Entries;
  std::unordered_map<std::string, size_t> Index;
  const TkwPSValue* Find(const std::string& AKey) const;
  void Put(const std::string& AKey, TkwPSValue AValue);
};

class TkwPDFType1ProgramInterpreter {
public:
  TkwPDFType1ProgramInterpreter();
  ~TkwPDFType1ProgramInterpreter();
  // Called by eexec: the decrypted text that follows.
  std::function<TkwBytes()> OnEexec;
  // Runs a program; throws the engine's format error when it breaks a bound
  // or an operator fails. What was defined until then stays.
  void Execute(const TkwBytes& AProgram);
  std::vector<TkwPSValue>& Stack() { return FStack; }
  std::shared_ptr<TkwPSDictionary> FontDirectory() const { return FFontDirectory; }
  std::shared_ptr<TkwPSDictionary> UserDict() const { return FUserDict; }
  static const std::vector<std::string>& StandardEncodingNames();

private:
  struct TInput {
    TkwBytes Data;
    size_t Position = 0;
  };
  bool NextToken(TkwPSValue& AToken);
  void ExecuteValue(const TkwPSValue& AValue, int ADepth);
  void ExecuteProcedure(const TkwPSArray& AProcedure, int ADepth);
  void ExecuteOperator(int AOperator, int ADepth);
  TkwPSValue Pop();
  double PopNumber();
  int64_t PopInteger();
  void Push(TkwPSValue AValue);
  std::shared_ptr<TkwPSArray> NewArray(size_t ASize);
  std::shared_ptr<TkwPSDictionary> NewDictionary();
  const TkwPSValue* Lookup(const std::string& AName) const;
  bool ReadProcedure(TkwPSArray& AOut, int ADepth);

  TInput FInput;
  std::vector<TkwPSValue> FStack;
  std::vector<std::shared_ptr<TkwPSDictionary>> FDictStack;
  std::shared_ptr<TkwPSDictionary> FSystemDict, FUserDict, FFontDirectory;
  // Every container made, so that cycles can be broken at the end.
  std::vector<std::weak_ptr<TkwPSDictionary>> FAllDictionaries;
  std::vector<std::weak_ptr<TkwPSArray>> FAllArrays;
  size_t FSteps = 0;
  size_t FAllocated = 0;
  bool FClosed = false;
};

}  // namespace kw
