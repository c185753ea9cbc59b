#pragma once
// Content-stream commands: the base every operator's command derives from,
// the command list, named commands, unregistered operators and the groups
// (compatibility sections and marked content).
#include <string>
#include <vector>

#include "engine/base/kwPDFObjects.h"
#include "engine/content/kwPDFCommandInterpreterInterface.h"
#include "engine/content/kwPDFCommandOperandStack.h"

namespace kw {

class TkwPDFResources;
class TkwPDFDocumentRepository;
class TkwPDFCommandList;

class TkwPDFCustomCommand : public TkwPDFBase {
public:
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otCommand; }
  // The operator keyword (empty for the base and for unregistered operators).
  virtual std::string GetName() const { return {}; }
  virtual size_t GetCommandCount() const { return 1; }
  virtual void Execute(IkwPDFCommandInterpreter& AInterpreter) const = 0;
  // Writes the command in content-stream syntax, every token preceded by a
  // space. The base raises EkwPDFException.
  virtual void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                     const TkwPDFResources* AResources) const;
  using TkwPDFBase::Write;
  // Same class and the same content.
  bool Equals(const TkwPDFCustomCommand& AOther) const;

protected:
  // Compared after the classes agree; the base answers true.
  virtual bool IsSameContent(const TkwPDFCustomCommand& /*AOther*/) const { return true; }
  // Token writers: one space, then the token.
  static void WriteKeyword(TkwPDFWriter& AWriter, std::string_view AKeyword);
  // A real clamped into the 32-bit integer range.
  static void WriteNumber(TkwPDFWriter& AWriter, double AValue);
  static void WriteInteger(TkwPDFWriter& AWriter, int64_t AValue);
  static void WriteName(TkwPDFWriter& AWriter, std::string_view AName);
  static void WriteHexString(TkwPDFWriter& AWriter, const TkwBytes& AValue);
  static void WriteObject(TkwPDFWriter& AWriter, const TkwPDFBase* AObject);
  // Numbers equal up to the precision content streams carry.
  static bool SameNumber(double A, double B);
  // Objects equal up to that precision in their numbers.
  static bool SameObject(const TkwPDFBase* A, const TkwPDFBase* B, int ADepth = 0);
};

using TkwPDFCommandRef = TkwPDFRef<TkwPDFCustomCommand>;

// An ordered list of commands; it references its items.
class TkwPDFCommandList : public TkwPDFReferencedObject {
public:
  size_t Count() const { return FItems.size(); }
  // Throws EkwPDFArgumentException outside the list.
  TkwPDFCustomCommand* Items(size_t AIndex) const {
    if (AIndex >= FItems.size()) throw EkwPDFArgumentException("Command index out of range");
    return FItems[AIndex].get();
  }
  TkwPDFCustomCommand* operator[](size_t AIndex) const { return Items(AIndex); }
  void Add(TkwPDFCustomCommand* ACommand) { FItems.emplace_back(ACommand); }
  void Clear() { FItems.clear(); }
  const std::vector<TkwPDFCommandRef>& Commands() const { return FItems; }
  // The items' command counts summed (groups count their nested commands).
  size_t GetCommandCount() const;
  void Execute(IkwPDFCommandInterpreter& AInterpreter) const;
  // Every command written, each followed by a line feed.
  TkwBytes ToByteArray(IkwPDFCommandWriterContext* AContext, const TkwPDFResources* AResources) const;
  TkwBytes ToByteArray(IkwPDFCommandWriterContext* AContext = nullptr) const { return ToByteArray(AContext, nullptr); }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext, const TkwPDFResources* AResources) const;
  // Parses content-stream bytes and appends the commands.
  void Parse(TkwPDFDocumentRepository* ARepository, const TkwBytes& AData, const TkwPDFResources* AResources);
  bool Equals(const TkwPDFCommandList& AOther) const;

private:
  std::vector<TkwPDFCommandRef> FItems;
};

using TkwPDFCommandListRef = TkwPDFRef<TkwPDFCommandList>;

// A keyword read where an operand was expected (inside arrays and dictionaries).
class TkwPDFCommandName : public TkwPDFBase {
public:
  explicit TkwPDFCommandName(std::string AName) : FName(std::move(AName)) {}
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otCommandName; }
  const std::string& Name() const { return FName; }

private:
  std::string FName;
};

// A command whose operand is a name.
class TkwPDFCustomNamedCommand : public TkwPDFCustomCommand {
public:
  TkwPDFCustomNamedCommand() = default;
  explicit TkwPDFCustomNamedCommand(std::string AName) : FName(std::move(AName)) {}
  // Pops the name (or a string).
  explicit TkwPDFCustomNamedCommand(TkwPDFCommandOperandStack& AOperands) : FName(AOperands.PopAsString()) {}
  const std::string& Name() const { return FName; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;
  // The name written: mapped through the context when there is one.
  void WriteResourceName(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                         const TkwPDFResources* AResources, const std::string& ACategory,
                         TkwPDFObject* AObject) const;
  std::string FName;
};

// An operator that is not registered: it discards the operands pending when
// it is read, writes nothing and reports its keyword when executed.
class TkwPDFUnknownCommand : public TkwPDFCustomNamedCommand {
public:
  explicit TkwPDFUnknownCommand(std::string AName) : TkwPDFCustomNamedCommand(std::move(AName)) {}
  // Pops the keyword string pushed by the factory, then clears the stack.
  TkwPDFUnknownCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources*);
  void Execute(IkwPDFCommandInterpreter& AInterpreter) const override { AInterpreter.ExecuteUnknownCommand(FName); }
  void Write(TkwPDFWriter&, IkwPDFCommandWriterContext*, const TkwPDFResources*) const override {}
};

// A nested command list: a compatibility section (BX ... EX), which writes
// only its nested commands.
class TkwPDFCommandGroup : public TkwPDFCustomCommand {
public:
  TkwPDFCommandGroup() : FCommands(new TkwPDFCommandList()) {}
  std::string GetName() const override { return "Command Group"; }
  size_t GetCommandCount() const override { return FCommands->GetCommandCount(); }
  void Execute(IkwPDFCommandInterpreter& AInterpreter) const override { AInterpreter.ExecuteCommand(*FCommands); }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
             const TkwPDFResources* AResources) const override;
  TkwPDFCommandList& Commands() const { return *FCommands; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;
  TkwPDFCommandListRef FCommands;
};

// BMC / BDC ... EMC.
class TkwPDFMarkedContentCommand : public TkwPDFCommandGroup {
public:
  explicit TkwPDFMarkedContentCommand(std::string ATag) : FTag(std::move(ATag)) {}
  // With an inline properties dictionary.
  TkwPDFMarkedContentCommand(std::string ATag, TkwPDFDictionary* AProperties)
      : FTag(std::move(ATag)), FProperties(AProperties) {}
  // With properties named in the resources.
  TkwPDFMarkedContentCommand(std::string ATag, const TkwPDFResources* AResources, std::string APropertiesName);
  std::string GetName() const override { return "Marked Content"; }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
             const TkwPDFResources* AResources) const override;
  const std::string& Tag() const { return FTag; }
  TkwPDFDictionary* Properties() const { return FProperties.get(); }
  const std::string& PropertiesName() const { return FPropertiesName; }
  bool HasProperties() const { return FProperties || !FPropertiesName.empty(); }
  // The property list itself: the inline dictionary, or the one the name
  // stands for in the resources' Properties (null when it names nothing).
  TkwPDFDictionary* PropertyList() const { return FProperties ? FProperties.get() : FNamedProperties.get(); }
  void Execute(IkwPDFCommandInterpreter& AInterpreter) const override { AInterpreter.ExecuteMarkedContent(*this); }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  std::string FTag;
  TkwPDFDictionaryRef FProperties;
  std::string FPropertiesName;
  TkwPDFRef<TkwPDFObject> FPropertiesObject;
  TkwPDFDictionaryRef FNamedProperties;
  std::string FEndToken = "EMC";
};

}  // namespace kw
