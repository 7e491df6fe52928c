// Labels that show one entry of a TAppVersionInfo's string table and follow
// its changes. There is no widget here: a label is the model a form binds to,
// giving the text to paint (GetLabelText) and calling OnTextChanged whenever
// that text may have changed, so that the form repaints and re-sizes it.
//
// A label attaches itself to the component by wrapping the component's
// OnChange handler: the labels hear of every change first, in attachment
// order, then the handler that was set before runs. Assign OnChange before
// attaching labels; assigning it afterwards (or destroying the component)
// drops the wrapper, and every attached label forgets its component and
// refreshes. Labels and components live on one thread (the form's).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/AppVersionInfo.h"

namespace qv::core {

namespace detail {
struct VersionLabelLink;
}

class TCustomVersionInfoLabel {
 public:
  explicit TCustomVersionInfoLabel(void* owner = nullptr);
  virtual ~TCustomVersionInfoLabel();
  TCustomVersionInfoLabel(const TCustomVersionInfoLabel&) = delete;
  TCustomVersionInfoLabel& operator=(const TCustomVersionInfoLabel&) = delete;

  void* Owner() const { return owner_; }
  TAppVersionInfo* VersionInfo() const { return versionInfo_; }
  // Nothing when unchanged; otherwise detaches from the previous component,
  // attaches to the new one (none allowed) and refreshes.
  void SetVersionInfo(TAppVersionInfo* value);

  // Whether '&' marks an accelerator when painted; off.
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value) { showAccelChar_ = value; }
  // A label placed on a form being designed shows hints instead of nothing.
  bool Designing() const { return designing_; }
  void SetDesigning(bool value);

  // The text to paint: the label's entry of the component; without a
  // component the empty text ("(Assign VersionInfo property)" while
  // designing); an empty entry shows "(No VersionInfo data)" while designing.
  std::string GetLabelText() const;
  // Tells the form that the text changed.
  void UpdateLabelContent();

  std::function<void(TCustomVersionInfoLabel* sender)> OnTextChanged;

 protected:
  // The entry this kind of label shows; called only with a component set.
  virtual std::string GetVersionLabelText() const;

 private:
  friend struct detail::VersionLabelLink;
  void VersionInfoChanged();
  void VersionInfoRemoved();
  void Detach();

  void* owner_;
  TAppVersionInfo* versionInfo_ = nullptr;
  std::weak_ptr<detail::VersionLabelLink> link_;
  bool showAccelChar_ = false;
  bool designing_ = false;
};

#define QV_VERSION_INFO_LABEL(ClassName, Entry)                                   \
  class ClassName : public TCustomVersionInfoLabel {                              \
   public:                                                                        \
    using TCustomVersionInfoLabel::TCustomVersionInfoLabel;                       \
                                                                                  \
   protected:                                                                     \
    std::string GetVersionLabelText() const override { return VersionInfo()->Entry(); } \
  };

QV_VERSION_INFO_LABEL(TVersionInfoCommentsLabel, Comments)
QV_VERSION_INFO_LABEL(TVersionInfoCompanyNameLabel, CompanyName)
QV_VERSION_INFO_LABEL(TVersionInfoFileDescriptionLabel, FileDescription)
QV_VERSION_INFO_LABEL(TVersionInfoFileVersionLabel, FileVersion)
QV_VERSION_INFO_LABEL(TVersionInfoInternalNameLabel, InternalName)
QV_VERSION_INFO_LABEL(TVersionInfoLegalCopyrightLabel, LegalCopyright)
QV_VERSION_INFO_LABEL(TVersionInfoLegalTrademarksLabel, LegalTrademarks)
QV_VERSION_INFO_LABEL(TVersionInfoOriginalFileNameLabel, OriginalFileName)
QV_VERSION_INFO_LABEL(TVersionInfoProductNameLabel, ProductName)
QV_VERSION_INFO_LABEL(TVersionInfoProductVersionLabel, ProductVersion)

#undef QV_VERSION_INFO_LABEL

// Shows the entry named by StringEntry; "(Undefined generic entry)" while
// that is empty.
class TVersionInfoGenericLabel : public TCustomVersionInfoLabel {
 public:
  using TCustomVersionInfoLabel::TCustomVersionInfoLabel;

  const std::string& StringEntry() const { return stringEntry_; }
  void SetStringEntry(const std::string& value);

 protected:
  std::string GetVersionLabelText() const override;

 private:
  std::string stringEntry_;
};

}  // namespace qv::core
