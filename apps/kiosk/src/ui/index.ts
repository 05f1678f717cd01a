export {
  Accordion,
  type AccordionEntry,
  AccordionItem,
  type AccordionItemProps,
  type AccordionProps,
} from "./Accordion";
export { ActionButton, type ButtonAction } from "./ActionButton";
export { BackLink, backLinkClass, type BackLinkProps, quietBackLinkClass } from "./BackLink";
export { Button, type ButtonProps, type ButtonVariant } from "./Button";
export { Card, type CardProps } from "./Card";
export { ConfirmDialog, type ConfirmDialogProps } from "./ConfirmDialog";
export { DialogLoading, DialogSlot } from "./DialogSlot";
export { ErrorLine, LoadError } from "./Feedback";
export { Checkbox, Field, fieldClass, labelClass, StaticField, TextField } from "./Field";
export { mergeClasses } from "./mergeClasses";
export { Modal, type ModalProps } from "./Modal";
export { RefreshButton } from "./RefreshButton";
export { CardHeader, PageHead, PageTitle } from "./Titles";
