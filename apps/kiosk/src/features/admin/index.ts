// What the rest of the front end may use of the admin area; everything else in it is its own.
export { CheckField, DescriptionField, FormButtons, LabelledInput, NewLink, PeopleField } from "./AdminForm";
export {
  checkTitleAndPeople,
  Chip,
  IconButton,
  ModeButton,
  ModeChoice,
  nameOf,
  PersonFilter,
  toggleInList,
} from "./AdminKit";
export {
  AdminFormPage,
  AdminListPage,
  ListLoadLines,
  QueryLoadError,
  useAdminFormPage,
  useRecordForm,
  useRemoval,
} from "./AdminPages";
