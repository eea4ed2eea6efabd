namespace Core {}
