#include "accounts/own/ORVPredefinedImagePickerViewController.h"

ORVPredefinedImagePickerViewController::ORVPredefinedImagePickerViewController() = default;
ORVPredefinedImagePickerViewController::~ORVPredefinedImagePickerViewController() = default;
